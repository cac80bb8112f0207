#!/usr/bin/env python3
"""Writes the sort-into-slots art (assets/art/levels/sort_slots/) and level scenes (Level_91.json .. Level_93.json)."""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "..", "..")
ART = os.path.join(ROOT, "assets", "art", "levels", "sort_slots")
INK = "#4A2C2A"

# ---- art ----

PENCIL_COLOURS = ["#F26B6B", "#F5B93C", "#6CC46C", "#5FA8E8", "#B07CE0"]
PENCIL_LENGTHS = [160, 210, 260, 310, 360]  # pixels, 100 per world unit


def pencil_svg(length, colour):
    w = 70
    tip = 62
    body = length - tip - 34
    y0 = tip
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (w, length, w, length)
        + '<polygon points="35,4 60,%d 10,%d" fill="#F3D2A2" stroke="%s" stroke-width="4" stroke-linejoin="round"/>'
        % (tip, tip, INK)
        + '<polygon points="35,4 44,22 26,22" fill="#4A4A4A"/>'
        + '<rect x="8" y="%d" width="54" height="%d" fill="%s" stroke="%s" stroke-width="4"/>' % (y0, body, colour, INK)
        + '<line x1="26" y1="%d" x2="26" y2="%d" stroke="#FFFFFF80" stroke-width="5"/>' % (y0 + 6, y0 + body - 6)
        + '<rect x="8" y="%d" width="54" height="14" fill="#C9CED6" stroke="%s" stroke-width="4"/>'
        % (y0 + body, INK)
        + '<rect x="8" y="%d" width="54" height="18" rx="8" fill="#F7A8B8" stroke="%s" stroke-width="4"/>'
        % (y0 + body + 14, INK)
        + "</svg>")


def holder_svg():
    # The pencil stand the row goes into: a wooden board with a groove along the bottom.
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="1040" height="460" viewBox="0 0 1040 460">'
            '<rect x="6" y="6" width="1028" height="448" rx="36" fill="#F6E3C4" stroke="%s" stroke-width="8"/>'
            '<rect x="30" y="370" width="980" height="60" rx="20" fill="#B98152" stroke="%s" stroke-width="6"/>'
            '<path d="M60 60 h920" stroke="#E7CDA4" stroke-width="10" stroke-linecap="round"/>'
            "</svg>" % (INK, INK))


def slot_svg(rank):
    # A seat mark: a pad with the rank printed as dots, so the row's direction reads without colour.
    dots = "".join('<circle cx="%d" cy="22" r="6" fill="%s"/>' % (60 - (rank - 1) * 8 + i * 16, INK)
                   for i in range(rank))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="120" height="44" viewBox="0 0 120 44">'
            '<rect x="4" y="4" width="112" height="36" rx="14" fill="#FFFFFFB0" stroke="%s" stroke-width="4" '
            'stroke-dasharray="8 5"/>%s</svg>' % (INK, dots))


def tray_svg():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="1040" height="140" viewBox="0 0 1040 140">'
            '<rect x="6" y="6" width="1028" height="128" rx="40" fill="#8C5A3C" stroke="%s" stroke-width="8"/>'
            '<rect x="36" y="30" width="968" height="30" rx="15" fill="#A87452"/></svg>' % INK)


def bear_svg():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">'
            '<circle cx="42" cy="52" r="30" fill="#B07A4F" stroke="%s" stroke-width="6"/>'
            '<circle cx="158" cy="52" r="30" fill="#B07A4F" stroke="%s" stroke-width="6"/>'
            '<circle cx="42" cy="52" r="14" fill="#E8B98E"/><circle cx="158" cy="52" r="14" fill="#E8B98E"/>'
            '<ellipse cx="100" cy="112" rx="84" ry="80" fill="#C48A5A" stroke="%s" stroke-width="6"/>'
            '<ellipse cx="100" cy="140" rx="40" ry="30" fill="#F1D1AE" stroke="%s" stroke-width="5"/>'
            '<ellipse cx="100" cy="126" rx="14" ry="10" fill="%s"/>'
            '<path d="M100 136 v10 M86 150 q14 10 28 0" stroke="%s" stroke-width="5" fill="none" '
            'stroke-linecap="round"/>'
            '<circle cx="68" cy="96" r="10" fill="%s"/><circle cx="132" cy="96" r="10" fill="%s"/>'
            '<circle cx="71" cy="93" r="3" fill="#FFFFFF"/><circle cx="135" cy="93" r="3" fill="#FFFFFF"/>'
            '<ellipse cx="52" cy="128" rx="12" ry="7" fill="#F59A9A" opacity="0.7"/>'
            '<ellipse cx="148" cy="128" rx="12" ry="7" fill="#F59A9A" opacity="0.7"/>'
            "</svg>" % ((INK,) * 8))


def bench_svg():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="1040" height="150" viewBox="0 0 1040 150">'
            '<rect x="60" y="60" width="40" height="86" rx="10" fill="#7A4A30" stroke="%s" stroke-width="6"/>'
            '<rect x="940" y="60" width="40" height="86" rx="10" fill="#7A4A30" stroke="%s" stroke-width="6"/>'
            '<rect x="6" y="6" width="1028" height="64" rx="24" fill="#B98152" stroke="%s" stroke-width="8"/>'
            '<path d="M40 36 h960" stroke="#D9A677" stroke-width="8" stroke-linecap="round"/>'
            "</svg>" % (INK, INK, INK))


def icon_91():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">'
             '<title>Level icon 91: pencils in order</title>'
             '<rect width="200" height="200" rx="30" fill="#EAF7FF"/>'
             '<rect x="18" y="150" width="164" height="24" rx="10" fill="#B98152" stroke="%s" stroke-width="5"/>' % INK]
    for i, (h, c) in enumerate(zip([40, 60, 80, 98, 116], PENCIL_COLOURS)):
        x = 30 + i * 30
        top = 150 - h
        parts.append('<polygon points="%d,%d %d,%d %d,%d" fill="#F3D2A2" stroke="%s" stroke-width="3" '
                     'stroke-linejoin="round"/>' % (x + 11, top, x + 21, top + 18, x + 1, top + 18, INK))
        parts.append('<rect x="%d" y="%d" width="20" height="%d" fill="%s" stroke="%s" stroke-width="3"/>'
                     % (x + 1, top + 18, h - 18, c, INK))
    parts.append('<path d="M30 20 L160 20 M148 10 L162 20 L148 30" stroke="%s" stroke-width="7" fill="none" '
                 'stroke-linecap="round" stroke-linejoin="round"/></svg>' % INK)
    return "".join(parts)


def icon_92():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">'
             '<title>Level icon 92: bears biggest first</title>'
             '<rect width="200" height="200" rx="30" fill="#FFF1E0"/>'
             '<rect x="14" y="156" width="172" height="20" rx="9" fill="#B98152" stroke="%s" stroke-width="5"/>' % INK]
    x = 18
    for r in [26, 21, 16, 12]:
        cx = x + r
        cy = 156 - r
        parts.append('<circle cx="%d" cy="%d" r="%d" fill="#B07A4F" stroke="%s" stroke-width="3"/>'
                     % (cx - r * 0.7, cy - r * 0.7, r * 0.35, INK))
        parts.append('<circle cx="%d" cy="%d" r="%d" fill="#B07A4F" stroke="%s" stroke-width="3"/>'
                     % (cx + r * 0.7, cy - r * 0.7, r * 0.35, INK))
        parts.append('<circle cx="%d" cy="%d" r="%d" fill="#C48A5A" stroke="%s" stroke-width="4"/>' % (cx, cy, r, INK))
        parts.append('<circle cx="%d" cy="%d" r="%d" fill="%s"/>' % (cx, cy + r * 0.25, max(2, r * 0.18), INK))
        x += 2 * r + 6
    parts.append('<path d="M160 34 L30 34 M44 22 L28 34 L44 46" stroke="%s" stroke-width="7" fill="none" '
                 'stroke-linecap="round" stroke-linejoin="round"/></svg>' % INK)
    return "".join(parts)


def write_art():
    os.makedirs(ART, exist_ok=True)
    files = {"holder.svg": holder_svg(), "tray.svg": tray_svg(), "bear.svg": bear_svg(), "bench.svg": bench_svg(),
             "icon_91.svg": icon_91(), "icon_92.svg": icon_92(), "icon_93.svg": icon_93(), "kitten.svg": kitten_svg(),
             "bed.svg": bed_svg(), "bed_front.svg": bed_front_svg(), "box.svg": box_svg()}
    for i, (length, colour) in enumerate(zip(PENCIL_LENGTHS, PENCIL_COLOURS)):
        files["pencil_%d.svg" % (i + 1)] = pencil_svg(length, colour)
    for rank in range(1, 6):
        files["slot_%d.svg" % rank] = slot_svg(rank)
    for name, text in files.items():
        with open(os.path.join(ART, name), "w") as f:
            f.write(text + "\n")


# ---- scenes ----

def svg(name, pivot=None):
    s = {"svg": "art/levels/sort_slots/" + name, "pixelsPerUnit": 100}
    if pivot:
        s["pivot"] = pivot
    return s


def header(title, hint):
    return [
        {"id": 1, "name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 0, -10]},
         "components": [{"type": "Camera", "fields": {"orthographicSize": 9.6, "backgroundColor": "#FFF3DE"}}]},
        {"id": 2, "name": "LevelRoot", "components": [{"type": "LevelSetup", "fields": {}},
                                                      {"type": "TagController", "fields": {}}]},
        {"id": 3, "name": "Background", "parent": 2, "transform": {"position": [0, 0, 9]}, "components": [
            {"type": "SpriteRenderer", "fields": {"sprite": "art/shell/bg_level.svg", "sortingOrder": -100}}]},
        {"id": 4, "name": "TitlePlate", "parent": 2, "transform": {"position": [0, 4.95, 8]}, "components": [
            {"type": "SpriteRenderer", "fields": {"sprite": {
                "shape": "RoundedRect", "width": 860, "height": 190, "cornerRadius": 95, "fill": "#FFFFFFD0",
                "outlineWidth": 6, "outline": INK, "pixelsPerUnit": 100}, "sortingOrder": 38}}]},
        {"id": 5, "name": "Title", "parent": 2, "transform": {"position": [0, 5.25, 8]}, "components": [
            {"type": "TextRenderer", "fields": {"text": title, "fontSize": 0.62, "color": INK, "bold": True,
                                                "sortingOrder": 40}}]},
        {"id": 6, "name": "Hint", "parent": 2, "transform": {"position": [0, 4.6, 8]}, "components": [
            {"type": "TextRenderer", "fields": {"text": hint, "fontSize": 0.36, "color": "#8C5A3C", "bold": False,
                                                "sortingOrder": 40}}]},
        {"id": 7, "name": "LevelLoader", "components": [
            {"type": "LevelLoader", "fields": {"dontShowCollapBanner": False}}]},
    ]


def row_level(title, hint, stage_art, stage_pos, stage_size, slot_y, xs, pieces, homes, increase):
    """pieces: (name, sprite, scale, collider size, collider offset) listed smallest first."""
    objs = header(title, hint)
    objs.append({"id": 9, "name": "Stage", "tag": "Stage", "parent": 2,
                 "transform": {"position": [stage_pos[0], stage_pos[1], 6]}, "components": [
                     {"type": "SpriteRenderer", "fields": {"sprite": svg(stage_art), "sortingOrder": 0}},
                     {"type": "BoxCollider2D", "fields": {"size": stage_size, "isTrigger": True}}]})
    slot_ids = []
    for i, x in enumerate(xs):
        oid = 20 + i
        slot_ids.append(oid)
        objs.append({"id": oid, "name": "Slot_%d" % (i + 1), "parent": 2, "transform": {"position": [x, slot_y, 5]},
                     "components": [
                         {"type": "SpriteRenderer", "fields": {"sprite": svg("slot_%d.svg" % (i + 1), [0.5, 1]),
                                                               "sortingOrder": 1}},
                         {"type": "SortID", "fields": {"id": i + 1}}]})
    piece_ids = []
    for i, (name, sprite, scale, size, offset) in enumerate(pieces):
        oid = 40 + i
        piece_ids.append(oid)
        hx, hy = homes[i]
        objs.append({"id": oid, "name": name, "parent": 2,
                     "transform": {"position": [hx, hy, 0], "scale": [scale, scale, 1]}, "components": [
                         {"type": "SpriteRenderer", "fields": {"sprite": sprite, "sortingOrder": 5}},
                         {"type": "BoxCollider2D", "fields": {"size": size, "offset": offset}},
                         {"type": "SortObject", "fields": {"id": 0}}]})
    objs.append({"id": 8, "name": "SortController", "parent": 2, "components": [
        {"type": "LevelSortController", "fields": {
            "ListObject": piece_ids, "ListSortID": slot_ids,
            "useIncreaseCheck": increase, "useDecreaseCheck": not increase,
            "actionWin": [{"target": 7, "type": "LevelLoader", "method": "ShowWinDelay"}]}}]})
    return objs


def level_91():
    xs = [-4.0, -2.0, 0.0, 2.0, 4.0]
    pieces = []
    for i, length in enumerate(PENCIL_LENGTHS):
        h = length / 100.0
        pieces.append(("Pencil_%d" % (i + 1), svg("pencil_%d.svg" % (i + 1), [0.5, 0]), 1.0, [0.8, h],
                       [0, h / 2]))
    # Homes in the tray, mixed up: the shortest pencil does not start on the left.
    order = [2, 0, 4, 1, 3]
    homes = [None] * 5
    for slot, piece in enumerate(order):
        homes[piece] = (xs[slot], -6.9)
    objs = row_level("Line up the pencils", "Shortest on the left, longest on the right", "holder.svg",
                     (0, 1.45), [10.4, 4.6], -0.35, xs, pieces, homes, True)
    objs.append({"id": 10, "name": "Tray", "parent": 2, "transform": {"position": [0, -7.05, 6]}, "components": [
        {"type": "SpriteRenderer", "fields": {"sprite": svg("tray.svg"), "sortingOrder": 0}}]})
    return objs


def level_92():
    xs = [-4.3, -2.15, 0.0, 2.15, 4.3]
    scales = [0.55, 0.66, 0.77, 0.88, 0.99]
    pieces = [("Bear_%d" % (i + 1), svg("bear.svg", [0.5, 0]), s, [1.8, 1.9], [0, 0.95]) for i, s in
              enumerate(scales)]
    homes = [(3.2, -3.9), (-2.0, -7.0), (0.0, -3.9), (2.0, -7.0), (-3.2, -3.9)]
    objs = row_level("Bears on the bench", "Biggest on the left, smallest on the right", "bench_stage.svg",
                     (0, 1.4), [10.6, 4.2], 0.15, xs, pieces, homes, False)
    objs.append({"id": 10, "name": "Bench", "parent": 2, "transform": {"position": [0, -0.35, 6]}, "components": [
        {"type": "SpriteRenderer", "fields": {"sprite": svg("bench.svg"), "sortingOrder": 0}}]})
    return objs


def kitten_svg():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="220" height="170" viewBox="0 0 220 170">'
            '<path d="M186 120 q30 -10 24 -50" stroke="%s" stroke-width="18" fill="none" stroke-linecap="round"/>'
            '<path d="M186 120 q30 -10 24 -50" stroke="#F2A65A" stroke-width="10" fill="none" stroke-linecap="round"/>'
            '<ellipse cx="130" cy="118" rx="70" ry="44" fill="#F2A65A" stroke="%s" stroke-width="6"/>'
            '<path d="M118 84 v66 M146 80 v72" stroke="#D9803A" stroke-width="8" stroke-linecap="round"/>'
            '<polygon points="28,40 40,4 64,30" fill="#F2A65A" stroke="%s" stroke-width="6" stroke-linejoin="round"/>'
            '<polygon points="92,30 112,4 118,42" fill="#F2A65A" stroke="%s" stroke-width="6" stroke-linejoin="round"/>'
            '<circle cx="72" cy="74" r="52" fill="#F2A65A" stroke="%s" stroke-width="6"/>'
            '<path d="M46 70 q10 8 20 0 M82 70 q10 8 20 0" stroke="%s" stroke-width="5" fill="none" '
            'stroke-linecap="round"/>'
            '<ellipse cx="74" cy="88" rx="7" ry="5" fill="%s"/>'
            '<path d="M74 93 q-8 8 -14 2 M74 93 q8 8 14 2" stroke="%s" stroke-width="4" fill="none" '
            'stroke-linecap="round"/>'
            "</svg>" % ((INK,) * 8))


def bed_svg():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="340" height="150" viewBox="0 0 340 150">'
            '<ellipse cx="170" cy="90" rx="160" ry="54" fill="#6C8FD8" stroke="%s" stroke-width="8"/>'
            '<ellipse cx="170" cy="76" rx="128" ry="36" fill="#DCE6FA" stroke="%s" stroke-width="6"/>'
            '<path d="M60 110 h220" stroke="#FFFFFF90" stroke-width="6" stroke-dasharray="14 10" '
            'stroke-linecap="round"/></svg>' % (INK, INK))


def bed_front_svg():
    # The bed's front rim, drawn over a kitten lying in it.
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="340" height="80" viewBox="0 0 340 80">'
            '<path d="M12 10 q158 90 316 0 v20 q-158 70 -316 0 z" fill="#6C8FD8" stroke="%s" stroke-width="8" '
            'stroke-linejoin="round"/></svg>' % INK)


def box_svg():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="300" height="250" viewBox="0 0 300 250">'
            '<polygon points="20,60 280,60 262,244 38,244" fill="#D9A66B" stroke="%s" stroke-width="8" '
            'stroke-linejoin="round"/>'
            '<polygon points="20,60 6,14 130,30 150,60" fill="#C48F55" stroke="%s" stroke-width="6" '
            'stroke-linejoin="round"/>'
            '<polygon points="280,60 294,14 170,30 150,60" fill="#C48F55" stroke="%s" stroke-width="6" '
            'stroke-linejoin="round"/>'
            '<path d="M110 130 h80 M150 110 v60" stroke="#A8753F" stroke-width="10" stroke-linecap="round"/>'
            "</svg>" % (INK, INK, INK))


def icon_93():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">'
            '<title>Level icon 93: kitten to bed</title>'
            '<rect width="200" height="200" rx="30" fill="#EEF2FF"/>'
            '<ellipse cx="100" cy="150" rx="80" ry="28" fill="#6C8FD8" stroke="%s" stroke-width="6"/>'
            '<ellipse cx="100" cy="142" rx="62" ry="17" fill="#DCE6FA" stroke="%s" stroke-width="4"/>'
            '<polygon points="70,60 78,34 94,54" fill="#F2A65A" stroke="%s" stroke-width="5" stroke-linejoin="round"/>'
            '<polygon points="112,54 126,34 132,60" fill="#F2A65A" stroke="%s" stroke-width="5" '
            'stroke-linejoin="round"/>'
            '<circle cx="100" cy="84" r="36" fill="#F2A65A" stroke="%s" stroke-width="5"/>'
            '<path d="M80 82 q7 6 14 0 M106 82 q7 6 14 0" stroke="%s" stroke-width="4" fill="none" '
            'stroke-linecap="round"/>'
            '<path d="M100 124 v-6" stroke="%s" stroke-width="6" stroke-linecap="round"/>'
            '<text x="150" y="54" font-family="sans-serif" font-size="30" font-weight="bold" fill="%s">z</text>'
            "</svg>" % ((INK,) * 8))


def level_93():
    objs = header("Tuck the kitten in", "Drag the kitten onto its bed", )
    bed = (0.0, 1.2)
    objs += [
        {"id": 10, "name": "Bed", "parent": 2, "transform": {"position": [bed[0], bed[1] - 0.25, 6], "scale": [1.3, 1.3, 1]},
         "components": [{"type": "SpriteRenderer", "fields": {"sprite": svg("bed.svg"), "sortingOrder": 1}}]},
        # Where the kitten belongs, shown as its own faint outline on the cushion.
        {"id": 11, "name": "Target", "parent": 2, "transform": {"position": [bed[0], bed[1] + 0.2, 5]},
         "components": [{"type": "SpriteRenderer", "fields": {"sprite": svg("kitten.svg"), "sortingOrder": 2,
                                                                "color": [0.29, 0.17, 0.16, 0.25]}}]},
        {"id": 12, "name": "BedFront", "parent": 2, "transform": {"position": [bed[0], bed[1] - 0.8, 6], "scale": [1.3, 1.3, 1]},
         "components": [{"type": "SpriteRenderer", "fields": {"sprite": svg("bed_front.svg"), "sortingOrder": 8}}]},
        {"id": 13, "name": "Box", "parent": 2, "transform": {"position": [-1.6, -3.2, 6]},
         "components": [{"type": "SpriteRenderer", "fields": {"sprite": svg("box.svg"), "sortingOrder": 10}}]},
        # Passing over the box, the kitten is drawn above it.
        {"id": 14, "name": "OverBox", "tag": "SortObject", "parent": 2, "transform": {"position": [-1.6, -3.2, 7]},
         "components": [{"type": "BoxCollider2D", "fields": {"size": [3.4, 2.9], "isTrigger": True}}]},
        {"id": 15, "name": "Kitten", "parent": 2, "transform": {"position": [-3.0, -6.6, 0], "rotation": [0, 0, 12]},
         "components": [
             {"type": "SpriteRenderer", "fields": {"sprite": svg("kitten.svg"), "sortingOrder": 5}},
             {"type": "BoxCollider2D", "fields": {"size": [2.0, 1.6]}},
             {"type": "CatSort", "fields": {
                 "TargetPos": 11, "distanceToRightPos": 0.45,
                 "actionCompleted": [{"target": 7, "type": "LevelLoader", "method": "ShowWinDelay"}]}}]},
    ]
    return objs


def stage_panel():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="1060" height="420" viewBox="0 0 1060 420">'
            '<rect x="6" y="6" width="1048" height="408" rx="40" fill="#FFFFFF70" stroke="%s" stroke-width="6" '
            'stroke-dasharray="18 12"/></svg>' % INK)


def main():
    write_art()
    with open(os.path.join(ART, "bench_stage.svg"), "w") as f:
        f.write(stage_panel() + "\n")
    for n, build in ((91, level_91), (92, level_92), (93, level_93)):
        scene = {"_comment": "Sort into slots. Written by src/levels/sort_slots/tools/make_levels.py.",
                 "objects": build()}
        with open(os.path.join(ROOT, "assets", "scenes", "Level_%d.json" % n), "w") as f:
            json.dump(scene, f, indent=1)
            f.write("\n")


main()
