#!/usr/bin/env python3
"""Writes the rotate-to-match art (assets/art/levels/rotate/) and level scenes (assets/scenes/Level_101.json,
Level_102.json)."""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "..", "..")
ART = os.path.join(ROOT, "assets", "art", "levels", "rotate")
INK = "#4A2C2A"

# One 400x400 picture: sky, sun, cloud, tree, house, striped grass. Every quarter holds its own shapes, and each
# one has a plain up (the sun's face, the cloud's flat base, the tree's trunk, the roof, the grass).
PICTURE = f"""
<rect width="400" height="400" fill="#BFE6FF"/>
<g stroke="{INK}" stroke-width="6" stroke-linecap="round" stroke-linejoin="round">
 <g stroke="#F5A623"><line x1="95" y1="20" x2="95" y2="40"/><line x1="95" y1="150" x2="95" y2="170"/>
  <line x1="20" y1="95" x2="40" y2="95"/><line x1="150" y1="95" x2="170" y2="95"/>
  <line x1="42" y1="42" x2="56" y2="56"/><line x1="134" y1="134" x2="148" y2="148"/>
  <line x1="148" y1="42" x2="134" y2="56"/><line x1="56" y1="134" x2="42" y2="148"/></g>
 <circle cx="95" cy="95" r="42" fill="#FFD54A"/>
 <circle cx="80" cy="86" r="5" fill="{INK}" stroke="none"/><circle cx="110" cy="86" r="5" fill="{INK}" stroke="none"/>
 <path d="M76 106 Q95 124 114 106" fill="none"/>
 <path d="M232 120 Q232 86 266 88 Q280 56 316 68 Q352 60 360 96 Q388 100 384 120 Z" fill="#FFFFFF"/>
 <rect x="60" y="240" width="30" height="90" fill="#9A6A45"/>
 <circle cx="75" cy="215" r="58" fill="#6CC46A"/>
 <circle cx="58" cy="200" r="8" fill="#F26B6B"/><circle cx="96" cy="226" r="8" fill="#F26B6B"/>
 <circle cx="70" cy="240" r="8" fill="#F26B6B"/>
 <rect x="210" y="250" width="150" height="100" fill="#F28B6B"/>
 <polygon points="196,256 285,180 374,256" fill="#B34A3C"/>
 <rect x="230" y="272" width="40" height="36" fill="#FFF3B0"/><line x1="250" y1="272" x2="250" y2="308"/>
 <line x1="230" y1="290" x2="270" y2="290"/>
 <rect x="296" y="284" width="40" height="66" fill="#8C5A3C"/><circle cx="326" cy="318" r="4" fill="{INK}"/>
 <rect x="-10" y="350" width="420" height="60" fill="#58B15A"/>
</g>
<g stroke="#3E8E41" stroke-width="5" stroke-linecap="round">
 <line x1="20" y1="362" x2="30" y2="378"/><line x1="70" y1="362" x2="80" y2="378"/><line x1="120" y1="362" x2="130" y2="378"/>
 <line x1="170" y1="362" x2="180" y2="378"/><line x1="220" y1="362" x2="230" y2="378"/><line x1="270" y1="362" x2="280" y2="378"/>
 <line x1="320" y1="362" x2="330" y2="378"/><line x1="370" y1="362" x2="380" y2="378"/>
</g>"""


def write(name, text):
    with open(os.path.join(ART, name), "w") as f:
        f.write(text)


def tile_svg(col, row):
    x, y = col * 200, row * 200
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300" viewBox="{x} {y} 200 200">'
            f'<title>Picture tile {row * 2 + col + 1}</title><defs><clipPath id="c"><rect x="{x + 3}" y="{y + 3}" '
            f'width="194" height="194" rx="14"/></clipPath></defs><g clip-path="url(#c)">{PICTURE}</g>'
            f'<rect x="{x + 3}" y="{y + 3}" width="194" height="194" rx="14" fill="none" stroke="{INK}" '
            f'stroke-width="6"/></svg>\n')


def painting_svg(turn):
    # One view of the framed painting, turned by `turn` degrees clockwise.
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="480" height="480" viewBox="0 0 480 480">'
            f'<title>Painting turned {turn}</title><g transform="rotate({turn} 240 240)">'
            f'<rect x="10" y="10" width="460" height="460" rx="24" fill="#C98B4A" stroke="{INK}" stroke-width="8"/>'
            f'<rect x="30" y="30" width="420" height="420" rx="10" fill="#E8B872" stroke="{INK}" stroke-width="4"/>'
            f'<g transform="translate(40 40)"><svg width="400" height="400" viewBox="0 0 400 400">{PICTURE}</svg></g>'
            f'<rect x="40" y="40" width="400" height="400" fill="none" stroke="{INK}" stroke-width="6"/>'
            f'<circle cx="240" cy="20" r="9" fill="#F5B93C" stroke="{INK}" stroke-width="4"/></g></svg>\n')


def board_svg():
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="700" height="700" viewBox="0 0 700 700">'
            f'<rect x="6" y="6" width="688" height="688" rx="40" fill="#C98B4A" stroke="{INK}" stroke-width="8"/>'
            f'<rect x="26" y="26" width="648" height="648" rx="28" fill="#8C5A3C" stroke="{INK}" stroke-width="4"/>'
            f'</svg>\n')


def preview_svg():
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 400 400">'
            f'<title>The whole picture</title>{PICTURE}<rect x="4" y="4" width="392" height="392" fill="none" '
            f'stroke="{INK}" stroke-width="10"/></svg>\n')


def nail_svg():
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60" viewBox="0 0 60 60">'
            f'<circle cx="30" cy="30" r="14" fill="#9AA3AD" stroke="{INK}" stroke-width="5"/></svg>\n')


def icon(n, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">'
            f'<title>Level icon {n}: rotate to match</title><rect width="200" height="200" rx="28" fill="#EAF7FF"/>'
            f'{body}</svg>\n')


def icon_101():
    parts = []
    for i, (col, row, turn) in enumerate([(0, 0, 0), (1, 0, 90), (0, 1, 0), (1, 1, 200)]):
        x, y = 22 + col * 80, 22 + row * 80
        parts.append(f'<g transform="rotate({turn} {x + 38} {y + 38})"><svg x="{x}" y="{y}" width="76" height="76" '
                     f'viewBox="{col * 200} {row * 200} 200 200">{PICTURE}</svg><rect x="{x}" y="{y}" width="76" '
                     f'height="76" rx="8" fill="none" stroke="{INK}" stroke-width="5"/></g>')
    parts.append(f'<path d="M150 40 A26 26 0 1 1 124 66" fill="none" stroke="{INK}" stroke-width="6" '
                 f'stroke-linecap="round"/><polygon points="116,56 132,60 122,74" fill="{INK}"/>')
    return icon(101, "".join(parts))


def icon_102():
    return icon(102, f'<g transform="rotate(90 100 104)"><rect x="36" y="40" width="128" height="128" rx="12" '
                     f'fill="#C98B4A" stroke="{INK}" stroke-width="6"/><svg x="48" y="52" width="104" height="104" '
                     f'viewBox="0 0 400 400">{PICTURE}</svg></g><circle cx="100" cy="26" r="9" fill="#9AA3AD" '
                     f'stroke="{INK}" stroke-width="4"/>')


class Scene:
    def __init__(self):
        self.objects = []

    def add(self, name, components, parent=None, position=None, rotation=None, **extra):
        oid = len(self.objects) + 1
        o = {"id": oid, "name": name}
        if parent:
            o["parent"] = parent
        o.update(extra)
        if position is not None or rotation is not None:
            t = {}
            if position is not None:
                t["position"] = position
            if rotation is not None:
                t["rotation"] = rotation
            o["transform"] = t
        o["components"] = [{"type": t, "fields": f} for t, f in components]
        self.objects.append(o)
        return oid


def base(s, title):
    s.add("Main Camera", [("Camera", {"orthographicSize": 9.6, "backgroundColor": "#FFF3DE"})], tag="MainCamera",
          position=[0, 0, -10])
    root = s.add("LevelRoot", [("LevelSetup", {})])
    s.add("Background", [("SpriteRenderer", {"sprite": "art/shell/bg_level.svg", "sortingOrder": -10})], root)
    loader = s.add("LevelLoader", [("LevelLoader", {"dontShowCollapBanner": False})])
    canvas = s.add("LevelCanvas", [("RectTransform", {}), ("Canvas", {"sortingOrder": 0}),
                                   ("CanvasScaler", {"uiScaleMode": "ScaleWithScreenSize",
                                                     "referenceResolution": [1080, 1920],
                                                     "matchWidthOrHeight": 0.5})], root, layer="UI")
    s.add("Title", [("RectTransform", {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [0, -330],
                                       "sizeDelta": [1000, 110]}),
                    ("Text", {"text": title, "fontSize": 70, "color": "#FFFFFF", "alignment": "MiddleCenter",
                              "raycastTarget": False, "bold": True, "outline": True, "outlineColor": INK,
                              "outlineWidth": 4})], canvas, layer="UI")
    return root, loader


def level_101():
    s = Scene()
    root, loader = base(s, "Turn the pieces upright!")
    s.add("Preview", [("SpriteRenderer", {"sprite": "art/levels/rotate/preview.svg", "sortingOrder": -4})], root,
          position=[0, 4.3, 0])
    s.add("Board", [("SpriteRenderer", {"sprite": "art/levels/rotate/board.svg", "sortingOrder": -5})], root,
          position=[0, -1.2, 0])
    controller = len(s.objects) + 1
    pieces = [controller + 1 + i for i in range(4)]
    s.add("RotateSortController", [("RotateSortController", {
        "rotateSortObjects": pieces, "minDeltaRotate": 6.0, "enableTargetRotate": True, "targetRotate": 0.0,
        "actioncompleted": [{"target": loader, "type": "LevelLoader", "method": "ShowWin"}]})], root)
    starts = [90.0, 200.0, 300.0, 135.0]
    for i in range(4):
        col, row = i % 2, i // 2
        s.add("Tile%d" % (i + 1), [
            ("SpriteRenderer", {"sprite": "art/levels/rotate/tile_%d.svg" % (i + 1), "sortingOrder": 2}),
            ("BoxCollider2D", {"size": [3.0, 3.0]}),
            ("RotateSortObject", {})], root,
            position=[-1.55 + 3.1 * col, -1.2 + 1.55 - 3.1 * row, 0], rotation=[0, 0, starts[i]])
    return {"_comment": "Rotate to match: four picture tiles to turn upright. Written by "
                        "src/levels/rotate/tools/make_levels.py.", "objects": s.objects}


def level_102():
    s = Scene()
    root, loader = base(s, "Hang the painting straight!")
    s.add("Nail", [("SpriteRenderer", {"sprite": "art/levels/rotate/nail.svg", "sortingOrder": 3})], root,
          position=[0, 2.9, 0])
    views = ["art/levels/rotate/painting_%d.svg" % t for t in (90, 180, 270, 0)]
    s.add("Painting", [
        ("SpriteRenderer", {"sprite": views[0], "sortingOrder": 2}),
        ("BoxCollider2D", {"size": [4.8, 4.8]}),
        ("FloorRotate", {"startIndex": 0, "rightIndex": 3, "spriteRendererFloor": {"id": len(s.objects) + 1,
                                                                                    "type": "SpriteRenderer"},
                         "ListFloorSprite": views,
                         "actionCompleted": [{"target": loader, "type": "LevelLoader", "method": "ShowWin"}]})],
        root, position=[0, 0.4, 0])
    return {"_comment": "Rotate to match: a painting turned by taps until it hangs straight. Written by "
                        "src/levels/rotate/tools/make_levels.py.", "objects": s.objects}


def main():
    os.makedirs(ART, exist_ok=True)
    for i in range(4):
        write("tile_%d.svg" % (i + 1), tile_svg(i % 2, i // 2))
    for t in (0, 90, 180, 270):
        write("painting_%d.svg" % t, painting_svg(t))
    write("board.svg", board_svg())
    write("preview.svg", preview_svg())
    write("nail.svg", nail_svg())
    write("icon_101.svg", icon_101())
    write("icon_102.svg", icon_102())
    for n, make in ((101, level_101), (102, level_102)):
        with open(os.path.join(ROOT, "assets", "scenes", "Level_%d.json" % n), "w") as f:
            json.dump(make(), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
