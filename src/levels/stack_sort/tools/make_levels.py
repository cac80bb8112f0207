#!/usr/bin/env python3
"""Writes the stack-sort art (assets/art/levels/stack_sort/) and level scenes (assets/scenes/Level_111.json ...)."""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "..", "..")
ART = os.path.join(ROOT, "assets", "art", "levels", "stack_sort")
OUTLINE = "#4A2C2A"
PLACE = 1.25  # world units between two places of a box
ITEM_PX = 110

# Every kind has its own colour AND its own belly symbol, so colour is never the only cue.
KINDS = [
    {"name": "heart", "fill": "#F26B6B",
     "symbol": '<path d="M55 86 C30 70 32 56 42 54 C49 53 53 57 55 61 C57 57 61 53 68 54 C78 56 80 70 55 86 Z" '
               'fill="#FFFFFF" stroke="%s" stroke-width="3" stroke-linejoin="round"/>' % OUTLINE},
    {"name": "star", "fill": "#5B9BE6",
     "symbol": '<polygon points="55,50 60,62 73,63 63,71 66,84 55,77 44,84 47,71 37,63 50,62" fill="#FFFFFF" '
               'stroke="%s" stroke-width="3" stroke-linejoin="round"/>' % OUTLINE},
    {"name": "leaf", "fill": "#F5B93C",
     "symbol": '<path d="M40 84 Q38 56 72 52 Q74 82 40 84 Z M42 82 L66 58" fill="#FFFFFF" stroke="%s" '
               'stroke-width="3" stroke-linejoin="round"/>' % OUTLINE},
]

LEVELS = {
    111: {"title": "Sort the buddies!", "xs": [-2.7, 0.0, 2.7], "places": 3, "y": -1.2,
          "layout": [[0, 1, 0], [1, 0, 1], []]},
    112: {"title": "Every buddy home!", "xs": [-3.75, -1.25, 1.25, 3.75], "places": 4, "y": -1.0,
          "layout": [[0, 1, 2, 0], [2, 0, 1, 1], [1, 2, 0, 2], []]},
}


def buddy_svg(kind):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="110" height="110" viewBox="0 0 110 110">\n'
            '  <!-- A round sorting buddy: colour plus belly symbol "%s". -->\n'
            '  <ellipse cx="55" cy="104" rx="34" ry="5" fill="#000000" fill-opacity="0.15"/>\n'
            '  <circle cx="55" cy="56" r="47" fill="%s" stroke="%s" stroke-width="5"/>\n'
            '  <ellipse cx="38" cy="30" rx="12" ry="7" fill="#FFFFFF" fill-opacity="0.35"/>\n'
            '  <circle cx="41" cy="38" r="6" fill="%s"/><circle cx="69" cy="38" r="6" fill="%s"/>\n'
            '  <circle cx="43" cy="36" r="2" fill="#FFFFFF"/><circle cx="71" cy="36" r="2" fill="#FFFFFF"/>\n'
            '  %s\n</svg>\n') % (kind["name"], kind["fill"], OUTLINE, OUTLINE, OUTLINE, kind["symbol"])


def box_height(places):
    return places * PLACE + 0.5


def box_svg(places):
    h = int(round(box_height(places) * 100))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="160" height="%d" viewBox="0 0 160 %d">\n'
            '  <!-- A glass tube with %d places, open at the top. -->\n'
            '  <rect x="8" y="4" width="144" height="%d" rx="48" fill="#FFFFFF" fill-opacity="0.55" '
            'stroke="%s" stroke-width="7"/>\n'
            '  <rect x="26" y="30" width="14" height="%d" rx="7" fill="#FFFFFF" fill-opacity="0.7"/>\n'
            '  <rect x="0" y="0" width="160" height="18" rx="9" fill="#8C5A3C" stroke="%s" stroke-width="5"/>\n'
            '</svg>\n') % (h, h, places, h - 10, OUTLINE, h - 90, OUTLINE)


SLOT_SVG = ('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">\n'
            '  <!-- An empty place in a tube. -->\n'
            '  <circle cx="50" cy="50" r="40" fill="#FFFFFF" fill-opacity="0.35" stroke="%s" stroke-opacity="0.35" '
            'stroke-width="4" stroke-dasharray="8 6"/>\n</svg>\n') % OUTLINE


# The icon's buddies are too small for their belly symbols; each kind keeps a simple white glyph instead.
ICON_GLYPHS = [
    lambda x, y, r: '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#FFFFFF"/>' % (x, y, r * 0.8),
    lambda x, y, r: '<polygon points="%.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f" fill="#FFFFFF"/>'
                    % (x, y - r, x + r, y, x, y + r, x - r, y),
    lambda x, y, r: '<polygon points="%.1f,%.1f %.1f,%.1f %.1f,%.1f" fill="#FFFFFF"/>'
                    % (x, y - r, x + r, y + r * 0.8, x - r, y + r * 0.8),
]


def icon_svg(n, cfg):
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">',
             '<title>Level icon %d: stack sort</title>' % n, '<rect width="200" height="200" rx="28" fill="#EAF7FF"/>']
    count = len(cfg["xs"])
    w = 170 / count
    for b, stack in enumerate(cfg["layout"]):
        x = 15 + b * w
        parts.append('<rect x="%.1f" y="40" width="%.1f" height="140" rx="16" fill="#FFFFFF" stroke="%s" '
                     'stroke-width="5"/>' % (x + 4, w - 8, OUTLINE))
        r = min(w / 2 - 10, 140 / cfg["places"] / 2 - 3)
        for i, k in enumerate(stack):
            cy = 180 - 8 - r - i * (2 * r + 4)
            cx = x + w / 2
            parts.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" stroke="%s" stroke-width="4"/>'
                         % (cx, cy, r, KINDS[k]["fill"], OUTLINE))
            parts.append(ICON_GLYPHS[k](cx, cy, r * 0.45))
    parts.append('</svg>')
    return "".join(parts) + "\n"


def text(oid, name, parent, y, size, content, fs):
    return {"id": oid, "name": name, "parent": parent, "layer": "UI", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                             "anchoredPosition": [0, y], "sizeDelta": size}},
        {"type": "Text", "fields": {"text": content, "fontSize": fs, "color": "#FFFFFF", "alignment": "MiddleCenter",
                                    "raycastTarget": False, "bold": True, "outline": True,
                                    "outlineColor": OUTLINE, "outlineWidth": 4}}]}


def scene(n, cfg):
    places = cfg["places"]
    h = box_height(places)
    objs = [
        {"id": 1, "name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 0, -10]},
         "components": [{"type": "Camera", "fields": {"orthographicSize": 9.6, "backgroundColor": "#FFF3DE"}}]},
        {"id": 2, "name": "LevelRoot", "components": [{"type": "LevelSetup", "fields": {}}]},
        {"id": 3, "name": "Background", "parent": 2, "components": [
            {"type": "SpriteRenderer", "fields": {"sprite": "art/shell/bg_level.svg", "sortingOrder": -10}}]},
        {"id": 4, "name": "LevelLoader", "components": [
            {"type": "LevelLoader", "fields": {"dontShowCollapBanner": False}}]},
        {"id": 5, "name": "LevelCanvas", "parent": 2, "layer": "UI", "components": [
            {"type": "RectTransform", "fields": {}},
            {"type": "Canvas", "fields": {"sortingOrder": 0}},
            {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                                                "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5}}]},
        text(6, "Title", 5, -330, [1000, 110], cfg["title"], 70),
    ]
    nid = 100
    boxes = []
    items = []
    for b, (x, stack) in enumerate(zip(cfg["xs"], cfg["layout"])):
        box_id = nid
        nid += 1
        top_id = nid
        nid += 1
        slot_ids = []
        objs.append({"id": box_id, "name": "Box%d" % (b + 1), "parent": 2,
                     "transform": {"position": [x, cfg["y"], 0]}, "components": [
                         {"type": "SpriteRenderer", "fields": {"sprite": "art/levels/stack_sort/box_%d.svg" % places,
                                                               "sortingOrder": 5}},
                         {"type": "BoxCollider2D", "fields": {"size": [1.7, h + 0.4]}},
                         None]})
        box_obj = objs[-1]
        objs.append({"id": top_id, "name": "TopPos", "parent": box_id,
                     "transform": {"position": [0, h / 2 + 1.2, 0]}})
        for i in range(places):
            sid = nid
            nid += 1
            slot_ids.append(sid)
            local_y = -h / 2 + 0.25 + PLACE / 2 + i * PLACE
            fields = {}
            if i < len(stack):
                item_id = 500 + len(items)
                fields["currentSortItem"] = item_id
                items.append({"id": item_id, "name": "Buddy_%s" % KINDS[stack[i]]["name"], "parent": 2,
                              "transform": {"position": [x, cfg["y"] + local_y, -0.1]}, "components": [
                                  {"type": "SpriteRenderer", "fields": {
                                      "sprite": "art/levels/stack_sort/buddy_%s.svg" % KINDS[stack[i]]["name"],
                                      "sortingOrder": 10}},
                                  {"type": "SortItems", "fields": {"id": stack[i]}}]})
            objs.append({"id": sid, "name": "Place%d" % (i + 1), "parent": box_id,
                         "transform": {"position": [0, local_y, 0]}, "components": [
                             {"type": "SpriteRenderer", "fields": {"sprite": "art/levels/stack_sort/slot.svg",
                                                                   "sortingOrder": 10 + i}},
                             {"type": "SortSlots", "fields": fields}]})
        box_obj["components"][2] = {"type": "SortBox", "fields": {"TopPos": top_id, "ListSortSlots": slot_ids}}
        boxes.append(slot_ids)
    objs.extend(items)
    ctrl = {"moveUpDownSpeed": 9.0, "moveToTargetSpeed": 12.0,
            "actionCompleted": [{"target": 4, "type": "LevelLoader", "method": "ShowWinDelay"}]}
    for g in range(6):
        # A group the level does not need names one place, which always passes.
        ctrl["ListSortSlots%d" % (g + 1)] = boxes[g] if g < len(boxes) else [boxes[0][0]]
    objs.append({"id": 90, "name": "SortBuddiesController", "parent": 2,
                 "components": [{"type": "SortBuddiesController", "fields": ctrl}]})
    kinds = sorted({k for s in cfg["layout"] for k in s})
    return {"_comment": "Stack sort: %d boxes, %d kinds. Written by src/levels/stack_sort/tools/make_levels.py."
            % (len(cfg["xs"]), len(kinds)), "objects": objs}


def write(path, content):
    with open(path, "w") as f:
        f.write(content)


def main():
    os.makedirs(ART, exist_ok=True)
    for k in KINDS:
        write(os.path.join(ART, "buddy_%s.svg" % k["name"]), buddy_svg(k))
    write(os.path.join(ART, "slot.svg"), SLOT_SVG)
    for places in sorted({c["places"] for c in LEVELS.values()}):
        write(os.path.join(ART, "box_%d.svg" % places), box_svg(places))
    for n, cfg in LEVELS.items():
        write(os.path.join(ART, "icon_%d.svg" % n), icon_svg(n, cfg))
        write(os.path.join(ROOT, "assets", "scenes", "Level_%d.json" % n), json.dumps(scene(n, cfg), indent=1) + "\n")


if __name__ == "__main__":
    main()
