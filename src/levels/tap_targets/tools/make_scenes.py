#!/usr/bin/env python3
"""Writes the tap-target level scenes: assets/scenes/Level_131.json (rabbits in holes) and Level_132.json
(insects crawling on a table). Run from anywhere: python3 src/levels/tap_targets/tools/make_scenes.py"""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "..", "..")
ART = "art/levels/tap_targets/"


class Scene:
    def __init__(self, comment):
        self.objects = []
        self.comment = comment

    def add(self, name, pos=None, parent=None, components=(), scale=None, rotation=None, active=True):
        o = {"id": len(self.objects) + 1, "name": name}
        if parent:
            o["parent"] = parent
        if not active:
            o["active"] = False
        t = {}
        if pos is not None:
            t["position"] = list(pos)
        if scale is not None:
            t["scale"] = list(scale)
        if rotation is not None:
            t["rotation"] = [0, 0, rotation]
        if t:
            o["transform"] = t
        o["components"] = list(components)
        self.objects.append(o)
        return o["id"]

    def write(self, name):
        with open(os.path.join(ROOT, "assets", "scenes", name + ".json"), "w") as f:
            json.dump({"_comment": self.comment, "objects": self.objects}, f, indent=1)
            f.write("\n")


def sprite(path, order, color=None):
    fields = {"sprite": {"svg": ART + path, "pixelsPerUnit": 100}, "sortingOrder": order}
    if color:
        fields["color"] = color
    return {"type": "SpriteRenderer", "fields": fields}


def common(s, bg, title, hint):
    s.add("Main Camera", (0, 0, -10), components=[{"type": "Camera", "fields": {"orthographicSize": 9.6,
                                                                                 "backgroundColor": "#FFF3DE"}}])
    root = s.add("LevelRoot")
    s.add("Background", (0, 0, 5), root, [sprite(bg, -100)])
    s.add("TitlePlate", (0, 6.2, 1), root, [{"type": "SpriteRenderer", "fields": {"sprite": {
        "shape": "RoundedRect", "width": 860, "height": 190, "cornerRadius": 95, "fill": "#FFFFFFD0", "outlineWidth": 6,
        "outline": "#4A2C2A", "pixelsPerUnit": 100}, "sortingOrder": 38}}])
    s.add("Title", (0, 6.5, 0), root, [{"type": "TextRenderer", "fields": {"text": title, "fontSize": 0.62,
                                                                          "color": "#4A2C2A", "bold": True, "sortingOrder": 40}}])
    s.add("Hint", (0, 5.85, 0), root, [{"type": "TextRenderer", "fields": {"text": hint, "fontSize": 0.36,
                                                                          "color": "#8C5A3C", "bold": False, "sortingOrder": 40}}])
    loader = s.add("LevelLoader", components=[{"type": "LevelLoader", "fields": {"dontShowCollapBanner": False}}])
    return root, loader


def rabbits():
    s = Scene("Whack-a-mole: rabbits pop out of five holes, some only to tease; hit each of the three once.")
    root, loader = common(s, "meadow_bg.svg", "Bop the rabbits", "Tap a rabbit while it is up")
    holes = []
    spots = [(-2.6, 1.8), (2.6, 1.8), (0, -1.1), (-2.6, -4.0), (2.6, -4.0)]
    for i, (x, y) in enumerate(spots):
        order = 10 + 10 * i
        h = s.add(f"Hole_{i}", (x, y, 2), root, scale=(1.3, 1.3, 1), components=[sprite("hole_back.svg", order - 2), {"type": "RabbitHole", "fields": {"SortOrder": order}}])
        s.add(f"HoleFront_{i}", (0, -0.3, 0), h, [sprite("hole_front.svg", order + 2)])
        # The mask keeps a rabbit that is down from showing below the rim: it covers the space above the hole.
        s.add(f"HoleMask_{i}", (0, 1.45, 0), h, [{"type": "SpriteMask", "fields": {"sprite": {
            "svg": ART + "hole_mask.svg", "pixelsPerUnit": 100}}}])
        holes.append(h)
    sfx_hit = s.add("SfxHit", None, root, [{"type": "AudioSource", "fields": {"clip": "sfx_gameplay_click"}}])
    sfx_pop = s.add("SfxPop", None, root, [{"type": "AudioSource", "fields": {"clip": "sfx_drop"}}])
    play = lambda target: [{"target": target, "method": "Play", "type": "AudioSource"}]
    rabbit_ids = []
    for i in range(3):
        r = s.add(f"Rabbit_{i}", (0, -20, 0), root, scale=(1.45, 1.45, 1), components=[
            {"type": "SkeletonAnimation", "fields": {"skeletonDataAsset": ART + "rabbit.json", "AnimationName": "", "loop": False}},
            {"type": "BoxCollider2D", "fields": {"size": [1.3, 1.9], "offset": [0, 1.0]}},
            {"type": "SmashRabbit", "fields": {
                "Level05_death": "death", "Level05_down": "down", "Level05_idle": "idle", "Level05_joke_down": "joke_down",
                "Level05_joke_idle": "joke_idle", "Level05_joke_up": "joke_up", "Level05_up": "up",
                "actionSmash": play(sfx_hit), "actionUp": play(sfx_pop), "actionDown": [],
            }}])
        rabbit_ids.append(r)
    hammer = s.add("Hammer", (0, 0, -1), root, scale=(1.4, 1.4, 1), components=[
        {"type": "SkeletonAnimation", "fields": {"skeletonDataAsset": ART + "hammer.json", "AnimationName": "idle", "loop": False}},
    ])
    # The hammer draws over every hole.
    s.objects[hammer - 1]["components"][0]["fields"]["sortingOrder"] = 90
    s.add("SmashRabbitController", None, root, [{"type": "SmashRabbitController", "fields": {
        "AnimIdle": "idle", "AnimHit": "hit", "skeletonAnimationHammer": hammer, "ListRabbits": rabbit_ids,
        "ListHolePos": holes, "actionCompleted": [{"target": loader, "method": "ShowWinDelay", "type": "LevelLoader"}]}}])
    s.write("Level_131")


def bugs():
    s = Scene("Crawling insects: four bugs crawl looping paths over the table, some fast; tap each one to stop it.")
    root, loader = common(s, "table_bg.svg", "Catch the bugs", "Tap every crawling bug")
    loops = [
        ("ladybug", 2.4, [(-3, 3.5), (3, 3.5), (3, 1.5), (-3, 1.5)]),
        ("beetle", 2.8, [(3, -0.5), (-3, -0.5), (-3, -3.5), (3, -3.5)]),
        ("ladybug", 3.2, [(0, -4.5), (-2.8, -1.0), (0, 2.5), (2.8, -1.0)]),
        ("beetle", 2.0, [(1.5, -2.6), (-1.5, -2.6), (-1.5, 0.8), (1.5, 0.8)]),
    ]
    sfx_hit = s.add("SfxHit", None, root, [{"type": "AudioSource", "fields": {"clip": "sfx_gameplay_click"}}])
    bug_ids = []
    for i, (kind, speed, pts) in enumerate(loops):
        ids = [s.add(f"Bug{i}_Point{k}", (x, y, 0), root) for k, (x, y) in enumerate(pts[1:] + pts[:1])]
        b = s.add(f"Bug_{i}", (pts[0][0], pts[0][1], 0), root, [
            {"type": "SkeletonAnimation", "fields": {"skeletonDataAsset": ART + kind + ".json", "AnimationName": "idle",
                                                     "loop": True, "sortingOrder": 20 + i}},
            {"type": "CircleCollider2D", "fields": {"radius": 0.75}},
            {"type": "BugsHit", "fields": {"Path": ids, "duration": speed, "AnimIdle": "idle", "AnimIdleWin": "idle_win",
                            "actionSmash": [{"target": sfx_hit, "method": "Play", "type": "AudioSource"}]}}],
            scale=(1.15, 1.15, 1))
        bug_ids.append(b)
    s.add("LevelBugsController", None, root, [{"type": "LevelBugsController", "fields": {
        "ListBugs": bug_ids, "actionCompleted": [{"target": loader, "method": "ShowWinDelay", "type": "LevelLoader"}]}}])
    s.write("Level_132")


if __name__ == "__main__":
    rabbits()
    bugs()
