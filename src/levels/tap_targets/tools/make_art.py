#!/usr/bin/env python3
"""Writes the tap-target art (SVG pieces) and the small skeletons (rabbit, hammer, insects) into
assets/art/levels/tap_targets/. Run from anywhere: python3 src/levels/tap_targets/tools/make_art.py"""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "assets", "art", "levels", "tap_targets")
INK = "#4A2C2A"


def svg(name, w, h, body):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')


def write_json(name, data):
    with open(os.path.join(OUT, name), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def key(t, **kw):
    d = {"time": t, "curve": "smooth"}
    d.update(kw)
    return d


def pieces():
    # Backgrounds.
    svg("meadow_bg.svg", 1080, 1920, f'''<rect width="1080" height="1920" fill="#BFE7A6"/>
<rect y="0" width="1080" height="520" fill="#CDEFFF"/>
<ellipse cx="540" cy="560" rx="900" ry="120" fill="#A9DB8C"/>
<g fill="#9DD07F" opacity="0.7">{''.join(f'<path d="M{x} {y} l8 -26 l8 26 z"/>' for x, y in [(80,900),(300,1150),(720,980),(930,1300),(150,1500),(600,1620),(860,1700),(420,760)])}</g>
<circle cx="900" cy="200" r="80" fill="#FFE27A"/>''')
    svg("table_bg.svg", 1080, 1920, f'''<rect width="1080" height="1920" fill="#E9C89A"/>
<g stroke="#D8B282" stroke-width="6">{''.join(f'<line x1="0" y1="{y}" x2="1080" y2="{y}"/>' for y in range(160, 1920, 240))}</g>
<rect x="90" y="470" width="900" height="1080" rx="60" fill="#FFF6E6" stroke="{INK}" stroke-width="8"/>
<g fill="#F2D9B8">{''.join(f'<circle cx="{x}" cy="{y}" r="14"/>' for x in range(170, 1000, 160) for y in range(560, 1500, 160))}</g>''')
    # A hole: the dark back drawn behind the rabbit, and the front lip drawn over it.
    svg("hole_back.svg", 220, 110, f'<ellipse cx="110" cy="55" rx="104" ry="48" fill="#5B3A29" stroke="{INK}" stroke-width="6"/>'
        '<ellipse cx="110" cy="62" rx="84" ry="34" fill="#3A2418"/>')
    svg("hole_front.svg", 240, 90, f'<path d="M10 20 Q120 90 230 20 L232 44 Q120 118 8 44 Z" fill="#8A5A3B" stroke="{INK}" stroke-width="6"/>'
        '<g fill="#6E9F4E"><path d="M20 30 l10 -28 l8 30z"/><path d="M200 30 l10 -26 l8 28z"/></g>')
    svg("hole_mask.svg", 200, 300, '<rect width="200" height="300" fill="#000"/>')
    # Rabbit pieces.
    svg("rabbit_body.svg", 150, 170, f'<path d="M10 170 Q0 40 75 20 Q150 40 140 170 Z" fill="#F4F1EC" stroke="{INK}" stroke-width="7"/>'
        '<ellipse cx="75" cy="115" rx="36" ry="42" fill="#FFFFFF"/>')
    eyes_open = f'<circle cx="48" cy="62" r="10" fill="{INK}"/><circle cx="102" cy="62" r="10" fill="{INK}"/>' \
                '<circle cx="51" cy="58" r="3" fill="#fff"/><circle cx="105" cy="58" r="3" fill="#fff"/>'
    head = f'<ellipse cx="75" cy="70" rx="70" ry="60" fill="#F4F1EC" stroke="{INK}" stroke-width="7"/>' \
           '<ellipse cx="30" cy="92" rx="12" ry="8" fill="#FFB7C5"/><ellipse cx="120" cy="92" rx="12" ry="8" fill="#FFB7C5"/>' \
           f'<path d="M68 88 L82 88 L75 96 Z" fill="#FF8FA8" stroke="{INK}" stroke-width="3"/>'
    svg("rabbit_head.svg", 150, 140, head + eyes_open +
        f'<path d="M62 104 Q75 114 88 104" fill="none" stroke="{INK}" stroke-width="5" stroke-linecap="round"/>'
        '<rect x="68" y="104" width="14" height="14" rx="3" fill="#fff" stroke="#4A2C2A" stroke-width="3"/>')
    # The teasing face: a wink and a tongue out.
    svg("rabbit_head_joke.svg", 150, 140, head +
        f'<circle cx="48" cy="62" r="10" fill="{INK}"/><path d="M90 62 Q102 52 114 62" fill="none" stroke="{INK}" stroke-width="6" stroke-linecap="round"/>'
        f'<path d="M58 102 Q75 110 92 102" fill="none" stroke="{INK}" stroke-width="5"/><path d="M68 104 Q75 128 84 104 Z" fill="#FF6F8E" stroke="{INK}" stroke-width="3"/>')
    svg("rabbit_head_dead.svg", 150, 140, head +
        f'<g stroke="{INK}" stroke-width="7" stroke-linecap="round"><path d="M38 52 l20 20 M58 52 l-20 20"/><path d="M92 52 l20 20 M112 52 l-20 20"/></g>'
        f'<path d="M60 110 Q75 100 90 110" fill="none" stroke="{INK}" stroke-width="5"/>')
    svg("rabbit_ear.svg", 50, 130, f'<path d="M25 126 Q0 60 14 10 Q25 0 36 10 Q50 60 25 126 Z" fill="#F4F1EC" stroke="{INK}" stroke-width="6"/>'
        '<path d="M25 110 Q12 60 20 22 Q25 16 30 22 Q38 60 25 110 Z" fill="#FFB7C5"/>')
    svg("star.svg", 120, 120, f'<path d="M60 6 L74 44 L114 46 L82 70 L94 110 L60 86 L26 110 L38 70 L6 46 L46 44 Z" fill="#FFE27A" stroke="{INK}" stroke-width="5"/>')
    # Hammer: a wooden handle and a red head with a white band (the band stays visible without colour).
    svg("hammer_handle.svg", 260, 40, f'<rect x="4" y="6" width="252" height="28" rx="14" fill="#C98B4E" stroke="{INK}" stroke-width="6"/>')
    svg("hammer_head.svg", 120, 170, f'<rect x="8" y="8" width="104" height="154" rx="24" fill="#E4573D" stroke="{INK}" stroke-width="7"/>'
        '<rect x="8" y="66" width="104" height="38" fill="#FFFFFF" stroke="#4A2C2A" stroke-width="5"/>')
    # Insects: a red ladybug with round spots and a green beetle with stripes.
    svg("ladybug_body.svg", 140, 170, f'<ellipse cx="70" cy="95" rx="62" ry="70" fill="#E23B3B" stroke="{INK}" stroke-width="7"/>'
        f'<line x1="70" y1="30" x2="70" y2="165" stroke="{INK}" stroke-width="6"/>'
        f'<g fill="{INK}"><circle cx="40" cy="80" r="13"/><circle cx="100" cy="80" r="13"/><circle cx="45" cy="126" r="11"/><circle cx="95" cy="126" r="11"/></g>')
    svg("ladybug_body_win.svg", 140, 170, f'<ellipse cx="70" cy="95" rx="62" ry="70" fill="#E23B3B" stroke="{INK}" stroke-width="7"/>'
        f'<g fill="{INK}"><circle cx="40" cy="80" r="13"/><circle cx="100" cy="80" r="13"/><circle cx="45" cy="126" r="11"/><circle cx="95" cy="126" r="11"/></g>'
        '<path d="M70 60 L80 88 L108 90 L86 106 L94 134 L70 118 L46 134 L54 106 L32 90 L60 88 Z" fill="#FFE27A" stroke="#4A2C2A" stroke-width="4"/>')
    svg("beetle_body.svg", 130, 180, f'<rect x="8" y="20" width="114" height="154" rx="56" fill="#3FA35B" stroke="{INK}" stroke-width="7"/>'
        f'<g stroke="#1F6B36" stroke-width="10"><line x1="40" y1="40" x2="40" y2="160"/><line x1="90" y1="40" x2="90" y2="160"/></g>'
        f'<line x1="65" y1="24" x2="65" y2="172" stroke="{INK}" stroke-width="6"/>')
    svg("beetle_body_win.svg", 130, 180, f'<rect x="8" y="20" width="114" height="154" rx="56" fill="#3FA35B" stroke="{INK}" stroke-width="7"/>'
        f'<g stroke="#1F6B36" stroke-width="10"><line x1="40" y1="40" x2="40" y2="160"/><line x1="90" y1="40" x2="90" y2="160"/></g>'
        '<path d="M65 66 L75 94 L103 96 L81 112 L89 140 L65 124 L41 140 L49 112 L27 96 L55 94 Z" fill="#FFE27A" stroke="#4A2C2A" stroke-width="4"/>')
    svg("bug_head.svg", 90, 70, f'<ellipse cx="45" cy="40" rx="40" ry="28" fill="#2E2A2A" stroke="{INK}" stroke-width="5"/>'
        '<circle cx="30" cy="34" r="8" fill="#fff"/><circle cx="60" cy="34" r="8" fill="#fff"/>'
        f'<circle cx="30" cy="32" r="4" fill="{INK}"/><circle cx="60" cy="32" r="4" fill="{INK}"/>'
        '<path d="M28 12 Q18 -4 8 4 M62 12 Q72 -4 82 4" stroke="#2E2A2A" stroke-width="5" fill="none"/>')
    svg("bug_leg.svg", 70, 16, '<rect x="2" y="3" width="66" height="10" rx="5" fill="#2E2A2A"/>')


def rabbit():
    hide = -1.75
    attach = lambda name: {"head": {"attachment": [{"time": 0, "name": name}]}}
    return {
        "name": "rabbit",
        "bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": hide},
                  {"name": "head", "parent": "body", "y": 1.35}, {"name": "ear_l", "parent": "head", "x": -0.28, "y": 0.45, "rotation": 10},
                  {"name": "ear_r", "parent": "head", "x": 0.28, "y": 0.45, "rotation": -10}],
        "slots": [{"name": "ear_l", "bone": "ear_l", "attachment": "ear"}, {"name": "ear_r", "bone": "ear_r", "attachment": "ear"},
                  {"name": "body", "bone": "body", "attachment": "body"}, {"name": "head", "bone": "head", "attachment": "face"}],
        "skins": {"default": {
            "ear_l": {"ear": {"image": "rabbit_ear.svg", "width": 0.36, "height": 0.94, "pivot": [0.5, 0.05]}},
            "ear_r": {"ear": {"image": "rabbit_ear.svg", "width": 0.36, "height": 0.94, "pivot": [0.5, 0.05]}},
            "body": {"body": {"image": "rabbit_body.svg", "width": 1.1, "height": 1.25, "pivot": [0.5, 0.0]}},
            "head": {"face": {"image": "rabbit_head.svg", "width": 1.2, "height": 1.12, "pivot": [0.5, 0.5]},
                     "joke": {"image": "rabbit_head_joke.svg", "width": 1.2, "height": 1.12, "pivot": [0.5, 0.5]},
                     "dead": {"image": "rabbit_head_dead.svg", "width": 1.2, "height": 1.12, "pivot": [0.5, 0.5]}}}},
        "animations": {
            "up": {"duration": 0.3, "bones": {"body": {"translate": [key(0), key(0.3, y=-hide)]}}, "slots": attach("face")},
            "idle": {"duration": 0.5, "bones": {"body": {"translate": [key(0, y=-hide), key(0.25, y=-hide + 0.06), key(0.5, y=-hide)]},
                                                 "ear_l": {"rotate": [key(0, angle=0), key(0.25, angle=8), key(0.5, angle=0)]},
                                                 "ear_r": {"rotate": [key(0, angle=0), key(0.25, angle=-8), key(0.5, angle=0)]}},
                     "slots": attach("face")},
            "down": {"duration": 0.3, "bones": {"body": {"translate": [key(0, y=-hide), key(0.3)]}}, "slots": attach("face")},
            "joke_up": {"duration": 0.25, "bones": {"body": {"translate": [key(0), key(0.25, y=-hide - 0.35)]}}, "slots": attach("joke")},
            "joke_idle": {"duration": 0.45, "bones": {"body": {"translate": [key(0, y=-hide - 0.35), key(0.45, y=-hide - 0.35)]},
                                                      "head": {"rotate": [key(0, angle=0), key(0.12, angle=12), key(0.33, angle=-12), key(0.45, angle=0)]}},
                          "slots": attach("joke")},
            "joke_down": {"duration": 0.25, "bones": {"body": {"translate": [key(0, y=-hide - 0.35), key(0.25)]}}, "slots": attach("joke")},
            "death": {"duration": 0.5, "bones": {"body": {"translate": [key(0, y=-hide), key(0.5, y=-hide - 0.45)],
                                                          "scale": [key(0, x=1, y=1), key(0.12, x=1.2, y=0.7), key(0.5, x=1.1, y=0.85)]}},
                      "slots": attach("dead")},
        },
    }


def hammer():
    return {
        "name": "hammer",
        "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 2.4, "y": 1.3, "rotation": 0},
                  {"name": "head", "parent": "arm", "x": -2.4}],
        "slots": [{"name": "handle", "bone": "arm", "attachment": "handle"}, {"name": "head", "bone": "head", "attachment": "head"}],
        "skins": {"default": {
            "handle": {"handle": {"image": "hammer_handle.svg", "width": 2.5, "height": 0.36, "pivot": [1.0, 0.5]}},
            "head": {"head": {"image": "hammer_head.svg", "width": 0.9, "height": 1.3, "pivot": [0.5, 0.5]}}}},
        "animations": {
            "idle": {"duration": 0.1, "bones": {"arm": {"rotate": [key(0, angle=-55), key(0.1, angle=-55)]}}},
            "hit": {"duration": 0.45, "bones": {"arm": {"rotate": [key(0, angle=-55), key(0.12, angle=0), key(0.3, angle=0), key(0.45, angle=-35)]},
                                                 "head": {"scale": [key(0.1, x=1, y=1), key(0.14, x=1.15, y=0.9), key(0.25, x=1, y=1)]}}},
        },
    }


def insect(kind):
    legs = []
    for side, sx in (("l", -1), ("r", 1)):
        for i, y in enumerate((0.25, 0, -0.25)):
            legs.append({"name": f"leg_{side}{i}", "parent": "body", "x": sx * 0.45, "y": y, "rotation": 0 if sx > 0 else 180})
    bones = [{"name": "root"}, {"name": "body", "parent": "root"}, {"name": "head", "parent": "body", "y": 0.6}] + legs
    slots = [{"name": b["name"], "bone": b["name"], "attachment": "leg"} for b in legs]
    slots += [{"name": "head", "bone": "head", "attachment": "head"}, {"name": "body", "bone": "body", "attachment": "body"}]
    skin = {b["name"]: {"leg": {"image": "bug_leg.svg", "width": 0.5, "height": 0.12, "pivot": [0.0, 0.5]}} for b in legs}
    skin["head"] = {"head": {"image": "bug_head.svg", "width": 0.75, "height": 0.58, "pivot": [0.5, 0.35]}}
    w, h = (1.1, 1.33) if kind == "ladybug" else (1.0, 1.38)
    skin["body"] = {"body": {"image": f"{kind}_body.svg", "width": w, "height": h, "pivot": [0.5, 0.55]},
                    "win": {"image": f"{kind}_body_win.svg", "width": w, "height": h, "pivot": [0.5, 0.55]}}
    walk = {}
    for n, b in enumerate(legs):
        a = 18 if n % 2 == 0 else -18
        walk[b["name"]] = {"rotate": [key(0, angle=a), key(0.15, angle=-a), key(0.3, angle=a)]}
    return {
        "name": kind, "bones": bones, "slots": slots, "skins": {"default": skin},
        "animations": {
            "idle": {"duration": 0.3, "bones": walk, "slots": {"body": {"attachment": [{"time": 0, "name": "body"}]}}},
            "idle_win": {"duration": 0.8, "bones": {"body": {"scale": [key(0, x=1, y=1), key(0.4, x=1.12, y=1.12), key(0.8, x=1, y=1)]}},
                         "slots": {"body": {"attachment": [{"time": 0, "name": "win"}]}}},
        },
    }


def icons():
    svg("icon_131.svg", 200, 200, f'''<rect width="200" height="200" rx="36" fill="#BFE7A6"/>
<ellipse cx="100" cy="150" rx="64" ry="26" fill="#5B3A29" stroke="{INK}" stroke-width="5"/>
<path d="M62 150 Q56 80 100 72 Q144 80 138 150 Z" fill="#F4F1EC" stroke="{INK}" stroke-width="5"/>
<path d="M82 76 Q70 30 80 18 Q90 14 94 24 Q98 50 96 74 Z M118 76 Q130 30 120 18 Q110 14 106 24 Q102 50 104 74 Z" fill="#F4F1EC" stroke="{INK}" stroke-width="4"/>
<circle cx="86" cy="104" r="6" fill="{INK}"/><circle cx="114" cy="104" r="6" fill="{INK}"/>
<path d="M36 150 Q100 186 164 150 L166 166 Q100 200 34 166 Z" fill="#8A5A3B" stroke="{INK}" stroke-width="5"/>
<g transform="rotate(-35 150 60)"><rect x="120" y="52" width="80" height="14" rx="7" fill="#C98B4E" stroke="{INK}" stroke-width="4"/>
<rect x="100" y="28" width="34" height="60" rx="10" fill="#E4573D" stroke="{INK}" stroke-width="4"/><rect x="100" y="50" width="34" height="14" fill="#fff"/></g>''')
    svg("icon_132.svg", 200, 200, f'''<rect width="200" height="200" rx="36" fill="#E9C89A"/>
<rect x="18" y="18" width="164" height="164" rx="24" fill="#FFF6E6" stroke="{INK}" stroke-width="5"/>
<path d="M40 150 Q60 40 150 60" fill="none" stroke="#D8B282" stroke-width="6" stroke-dasharray="10 10"/>
<g transform="rotate(-30 70 120)"><ellipse cx="70" cy="124" rx="26" ry="30" fill="#E23B3B" stroke="{INK}" stroke-width="4"/>
<line x1="70" y1="96" x2="70" y2="154" stroke="{INK}" stroke-width="3"/><circle cx="58" cy="118" r="6" fill="{INK}"/><circle cx="82" cy="118" r="6" fill="{INK}"/>
<ellipse cx="70" cy="92" rx="16" ry="11" fill="#2E2A2A"/></g>
<g transform="rotate(60 140 70)"><rect x="118" y="44" width="44" height="60" rx="22" fill="#3FA35B" stroke="{INK}" stroke-width="4"/>
<line x1="132" y1="52" x2="132" y2="96" stroke="#1F6B36" stroke-width="5"/><line x1="148" y1="52" x2="148" y2="96" stroke="#1F6B36" stroke-width="5"/>
<ellipse cx="140" cy="40" rx="15" ry="10" fill="#2E2A2A"/></g>''')


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    pieces()
    icons()
    write_json("rabbit.json", rabbit())
    write_json("hammer.json", hammer())
    write_json("ladybug.json", insect("ladybug"))
    write_json("beetle.json", insect("beetle"))
