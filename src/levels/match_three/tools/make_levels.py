#!/usr/bin/env python3
"""Writes the tile-match level scenes (assets/scenes/Level_61..62.json). Run from the repository root."""
import json
import random

ART = "art/levels/match_three/"


def sprite(name):
    return {"svg": ART + name, "pixelsPerUnit": 100}


class Scene:
    def __init__(self, comment):
        self.comment = comment
        self.objects = []

    def add(self, name, position=None, parent=None, components=(), tag=None, scale=None):
        o = {"id": len(self.objects) + 1, "name": name}
        if tag:
            o["tag"] = tag
        if parent:
            o["parent"] = parent
        if position is not None or scale is not None:
            o["transform"] = {}
            if position is not None:
                o["transform"]["position"] = [round(v, 3) for v in position]
            if scale is not None:
                o["transform"]["scale"] = [scale, scale, 1]
        o["components"] = [{"type": t, "fields": f} for t, f in components]
        self.objects.append(o)
        return o["id"]

    def write(self, n):
        with open(f"assets/scenes/Level_{n}.json", "w") as f:
            json.dump({"_comment": self.comment, "objects": self.objects}, f, indent=1)
            f.write("\n")


def level(n, title, hint, slots, kinds, seed, bg):
    s = Scene(f"Tile match: tap pieces into the bar of {slots}; three of a kind vanish; {slots} matches win. "
              f"Kinds in the pile: {sorted(kinds)} (7 is a stone that never matches).")
    s.add("Main Camera", (0, 0, -10), tag="MainCamera",
          components=[("Camera", {"orthographicSize": 9.6, "backgroundColor": bg})])
    root = s.add("LevelRoot", components=[("LevelSetup", {}), ("TagController", {})])
    s.add("TitlePlate", (0, 5.45, 1), root, [("SpriteRenderer", {"sprite": {
        "shape": "RoundedRect", "width": 860, "height": 190, "cornerRadius": 95, "fill": "#FFFFFFD0",
        "outlineWidth": 6, "outline": "#4A2C2A", "pixelsPerUnit": 100}, "sortingOrder": 38})])
    s.add("Title", (0, 5.75, 0), root, [("TextRenderer", {
        "text": title, "fontSize": 0.62, "color": "#4A2C2A", "bold": True, "sortingOrder": 40})])
    s.add("Hint", (0, 5.1, 0), root, [("TextRenderer", {
        "text": hint, "fontSize": 0.36, "color": "#8C5A3C", "bold": False, "sortingOrder": 40})])
    loader = s.add("LevelLoader", components=[("LevelLoader", {"dontShowCollapBanner": False})])
    s.add("Tray", (0, -0.3, 5), root, [("SpriteRenderer", {"sprite": sprite("tray.svg"), "sortingOrder": 0})])
    # The tray holds the pile: a floor and two walls.
    for name, pos, size in (("Floor", (0, -4.55, 0), [10, 0.5]), ("WallL", (-5.05, -0.3, 0), [0.5, 9]),
                            ("WallR", (5.05, -0.3, 0), [0.5, 9])):
        s.add(name, pos, root, [("Rigidbody2D", {"bodyType": "Static"}), ("BoxCollider2D", {"size": size})])
    s.add("Bar", (0, -6.6, 4), root, [("SpriteRenderer", {"sprite": sprite("bar.svg"), "sortingOrder": 2})])
    spacing = 1.3
    slot_ids = []
    for i in range(slots):
        x = (i - (slots - 1) / 2) * spacing
        sid = s.add(f"Slot{i}", (x, -6.6, 3), root, [("SpriteRenderer", {"sprite": sprite("slot.svg"),
                                                                          "sortingOrder": 4}),
                                                      ("MatchThreeSlot", {})], scale=1.05)
        s.add("TargetPos", (0, 0, -2), sid)  # local to the slot
        slot_ids.append(sid)
    controller = s.add("MatchThreeController", parent=root)
    rng = random.Random(seed)
    order = list(kinds)
    rng.shuffle(order)
    per_row = 6
    for i, kind in enumerate(order):
        row, col = divmod(i, per_row)
        x = (col - (per_row - 1) / 2) * 1.45 + rng.uniform(-0.2, 0.2) + (0.35 if row % 2 else 0)
        y = -3.6 + row * 1.3
        art = "stone.svg" if kind == 7 else f"tile_{kind}.svg"
        s.add(f"Piece{i}_{kind}", (x, y, 0), root, [
            ("SpriteRenderer", {"sprite": sprite(art), "sortingOrder": 10}),
            ("Rigidbody2D", {"bodyType": "Dynamic"}),
            ("BoxCollider2D", {"size": [1.02, 1.02]}),
            ("MatchThreeItem", {"id": kind}),
        ])
    s.objects[controller - 1]["components"] = [{"type": "MatchThreeController", "fields": {
        "ListMatchThreeSlots": slot_ids, "countTarget": 0, "speedMove": 30,
        "actionWin": [{"target": loader, "method": "ShowWinDelay", "type": "LevelLoader"}]}}]
    s.write(n)


# Easy: five kinds, three of each, a bar of five.
level(61, "Tile match", "Tap three of a kind", 5, [k for k in range(1, 6) for _ in range(3)], 61, "#EAF7FF")
# Hard: six kinds (kind 1 twice over) and three stones that never match and only fill the bar of seven.
level(62, "Tile match: stones", "Stones never match: keep them out", 7,
      [k for k in range(1, 7) for _ in range(3)] + [1, 1, 1] + [7, 7, 7], 62, "#F3FBEA")
