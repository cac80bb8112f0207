#!/usr/bin/env python3
"""Writes the shooter family's SVG art (assets/art/levels/shooter/)."""
import os
import random

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "..", "..")
OUT = os.path.join(ROOT, "assets", "art", "levels", "shooter")
INK = "#2A1E3C"


def svg(w, h, body, title):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d"><title>%s</title>%s'
            '</svg>\n' % (w, h, w, h, title, body))


def stars(w, h, n, seed, colour="#FFFFFF"):
    rnd = random.Random(seed)
    out = []
    for _ in range(n):
        x, y, r = rnd.uniform(0, w), rnd.uniform(0, h), rnd.choice([1.5, 2, 2.5, 3.5])
        out.append('<circle cx="%.0f" cy="%.0f" r="%.1f" fill="%s" opacity="%.2f"/>' % (x, y, r, colour,
                                                                                     rnd.uniform(0.4, 1)))
    return "".join(out)


ART = {
    "space_bg.svg": svg(1080, 1920,
                        '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#1B1F4B"/>'
                        '<stop offset="0.5" stop-color="#2D2466"/><stop offset="1" stop-color="#1B1F4B"/></linearGradient>'
                        '</defs><rect width="1080" height="1920" fill="url(#g)"/>'
                        '<circle cx="860" cy="420" r="120" fill="#F5B93C" opacity="0.25"/>'
                        '<circle cx="860" cy="420" r="84" fill="#F5B93C" opacity="0.5"/>'
                        '<ellipse cx="860" cy="420" rx="170" ry="28" fill="none" stroke="#FFE2A6" stroke-width="8" '
                        'opacity="0.5"/><circle cx="190" cy="1300" r="60" fill="#7BD3C4" opacity="0.35"/>'
                        + stars(1080, 1920, 170, 7), "Space background"),
    "ship.svg": svg(120, 140,
                    '<path d="M60 6 C84 30 92 62 92 96 L112 118 L112 132 L84 122 L36 122 L8 132 L8 118 L28 96 '
                    'C28 62 36 30 60 6 Z" fill="#EAF2FF" stroke="%s" stroke-width="6" stroke-linejoin="round"/>'
                    '<rect x="44" y="86" width="32" height="10" rx="5" fill="#F26B6B"/>'
                    '<rect x="44" y="102" width="32" height="10" rx="5" fill="#F26B6B"/>'
                    '<ellipse cx="60" cy="52" rx="14" ry="20" fill="#7BD3F5" stroke="%s" stroke-width="5"/>'
                    '<ellipse cx="55" cy="46" rx="4" ry="7" fill="#FFFFFF"/>'
                    '<path d="M44 124 L52 138 L60 126 L68 138 L76 124 Z" fill="#F5B93C" stroke="%s" stroke-width="3" '
                    'stroke-linejoin="round"/>' % (INK, INK, INK), "Player ship"),
    # Drawn upside down: enemies fly turned half a circle, so that their up axis fires down at the ship.
    "drone.svg": svg(110, 90,
                     '<g transform="translate(0 90) scale(1 -1)">'
                     '<ellipse cx="55" cy="56" rx="50" ry="20" fill="#B58CF2" stroke="%s" stroke-width="6"/>'
                     '<path d="M25 50 C25 20 85 20 85 50 Z" fill="#E7D8FF" stroke="%s" stroke-width="6" '
                     'stroke-linejoin="round"/>'
                     '<path d="M45 30 L65 46 M65 30 L45 46" stroke="%s" stroke-width="6" stroke-linecap="round"/>'
                     '<circle cx="25" cy="60" r="5" fill="#FFF3A0"/><circle cx="55" cy="66" r="5" fill="#FFF3A0"/>'
                     '<circle cx="85" cy="60" r="5" fill="#FFF3A0"/></g>' % (INK, INK, INK), "Enemy drone (X mark)"),
    "boss.svg": svg(300, 180,
                    '<path d="M20 70 C20 20 280 20 280 70 L296 120 L250 110 L230 160 L190 130 L150 170 L110 130 '
                    'L70 160 L50 110 L4 120 Z" fill="#F26B6B" stroke="%s" stroke-width="7" stroke-linejoin="round"/>'
                    '<path d="M60 60 L240 60" stroke="#FFD1D1" stroke-width="10" stroke-linecap="round" '
                    'stroke-dasharray="18 14"/>'
                    '<circle cx="100" cy="96" r="20" fill="#FFFFFF" stroke="%s" stroke-width="5"/>'
                    '<circle cx="200" cy="96" r="20" fill="#FFFFFF" stroke="%s" stroke-width="5"/>'
                    '<circle cx="104" cy="100" r="8" fill="%s"/><circle cx="196" cy="100" r="8" fill="%s"/>'
                    '<path d="M130 128 L140 118 L150 128 L160 118 L170 128" fill="none" stroke="%s" stroke-width="5" '
                    'stroke-linejoin="round"/>' % ((INK,) * 6), "Boss mothership"),
    "bullet_player.svg": svg(22, 46,
                             '<rect x="3" y="3" width="16" height="40" rx="8" fill="#FFE066" stroke="#8A5A00" '
                             'stroke-width="3"/><rect x="8" y="8" width="6" height="22" rx="3" fill="#FFFFFF"/>',
                             "Player bullet (long capsule)"),
    "bullet_enemy.svg": svg(34, 34,
                            '<path d="M17 2 L32 17 L17 32 L2 17 Z" fill="#FF5A7A" stroke="%s" stroke-width="4" '
                            'stroke-linejoin="round"/><circle cx="17" cy="17" r="4" fill="#FFFFFF"/>' % INK,
                            "Enemy bullet (diamond)"),
    "pond_bg.svg": svg(1080, 1920,
                       '<defs><linearGradient id="w" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#8FDDF2"/>'
                       '<stop offset="1" stop-color="#2F8FC2"/></linearGradient></defs>'
                       '<rect width="1080" height="1920" fill="url(#w)"/>'
                       + "".join('<path d="M0 %d q67 -26 135 0 t135 0 t135 0 t135 0 t135 0 t135 0 t135 0 t135 0" '
                                 'fill="none" stroke="#FFFFFF" stroke-width="6" opacity="0.25"/>' % y
                                 for y in range(160, 1500, 190))
                       + '<rect y="1500" width="1080" height="420" fill="#E8C98F"/>'
                       '<path d="M0 1500 q90 -30 180 0 t180 0 t180 0 t180 0 t180 0 t180 0" fill="#E8C98F"/>'
                       + '<g transform="translate(0 1520)">' + stars(1080, 400, 60, 3, "#C9A66B") + '</g>',
                       "Pond background"),
    "gun.svg": svg(140, 150,
                   '<rect x="50" y="6" width="40" height="70" rx="14" fill="#7BD3C4" stroke="%s" stroke-width="6"/>'
                   '<rect x="56" y="20" width="28" height="8" rx="4" fill="#FFFFFF" opacity="0.7"/>'
                   '<path d="M14 146 L24 90 C30 66 110 66 116 90 L126 146 Z" fill="#F5B93C" stroke="%s" '
                   'stroke-width="6" stroke-linejoin="round"/>'
                   '<circle cx="70" cy="108" r="18" fill="#FFFFFF" stroke="%s" stroke-width="5"/>'
                   '<circle cx="70" cy="108" r="7" fill="%s"/>' % (INK, INK, INK, INK), "Bubble cannon"),
    "bubble.svg": svg(36, 36,
                      '<circle cx="18" cy="18" r="15" fill="#E8FBFF" stroke="#2F6F9A" stroke-width="3"/>'
                      '<circle cx="12" cy="12" r="4" fill="#FFFFFF"/>', "Bubble shot"),
}

FISH = [  # colour, pattern, symbol
    ("#F26B6B", "stripes"), ("#F5B93C", "dots"), ("#B58CF2", "zigzag"), ("#6CCB7A", "rings"), ("#F28CC8", "stars")]


def fish(colour, pattern):
    body = ('<path d="M8 55 L0 25 L28 42 Z" fill="%s" stroke="%s" stroke-width="5" stroke-linejoin="round"/>'
            '<path d="M142 55 L150 25 L122 42 Z" fill="%s" stroke="%s" stroke-width="5" stroke-linejoin="round"/>'
            '<ellipse cx="75" cy="50" rx="56" ry="38" fill="%s" stroke="%s" stroke-width="6"/>'
            % (colour, INK, colour, INK, colour, INK))
    if pattern == "stripes":
        body += "".join('<path d="M%d 18 L%d 82" stroke="#FFFFFF" stroke-width="8" opacity="0.8"/>' % (x, x - 8)
                        for x in (48, 72, 96, 118))
    elif pattern == "dots":
        body += "".join('<circle cx="%d" cy="%d" r="6" fill="#FFFFFF" opacity="0.85"/>' % p
                        for p in ((45, 40), (65, 70), (90, 30), (105, 68), (120, 45)))
    elif pattern == "zigzag":
        body += ('<path d="M28 62 L44 48 L60 62 L76 48 L92 62 L108 48 L124 62" fill="none" stroke="#FFFFFF" '
                 'stroke-width="7" stroke-linejoin="round" opacity="0.85"/>')
    elif pattern == "rings":
        body += "".join('<circle cx="%d" cy="56" r="10" fill="none" stroke="#FFFFFF" stroke-width="5" '
                        'opacity="0.85"/>' % x for x in (52, 80, 108))
    else:
        body += "".join('<path d="M%d %d l4 9 9 1 -7 6 2 9 -8 -5 -8 5 2 -9 -7 -6 9 -1 Z" fill="#FFFFFF" '
                        'opacity="0.85"/>' % p for p in ((50, 44), (80, 58), (106, 40)))
    body += ('<circle cx="58" cy="36" r="10" fill="#FFFFFF" stroke="%s" stroke-width="4"/>'
             '<circle cx="92" cy="36" r="10" fill="#FFFFFF" stroke="%s" stroke-width="4"/>'
             '<circle cx="60" cy="38" r="4" fill="%s"/><circle cx="90" cy="38" r="4" fill="%s"/>'
             '<path d="M66 62 Q75 70 84 62" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
             % (INK, INK, INK, INK, INK))
    return svg(150, 100, body, "Target fish (%s)" % pattern)


for i, (c, p) in enumerate(FISH, 1):
    ART["fish_%d.svg" % i] = fish(c, p)

ART["icon_81.svg"] = svg(200, 200,
                         '<rect width="200" height="200" rx="30" fill="#2D2466"/>' + stars(200, 200, 24, 11) +
                         '<g transform="translate(50 18) scale(1)"><ellipse cx="50" cy="40" rx="44" ry="18" '
                         'fill="#B58CF2" stroke="%s" stroke-width="5"/><path d="M26 36 C26 10 74 10 74 36 Z" fill="#E7D8FF" '
                         'stroke="%s" stroke-width="5"/><path d="M42 20 L58 34 M58 20 L42 34" '
                         'stroke="%s" stroke-width="5" stroke-linecap="round"/></g>'
                         '<rect x="96" y="80" width="8" height="22" rx="4" fill="#FFE066"/>'
                         '<rect x="96" y="110" width="8" height="22" rx="4" fill="#FFE066"/>'
                         '<g transform="translate(70 132) scale(0.5)"><path d="M60 6 C84 30 92 62 92 96 L112 118 '
                         'L112 132 L84 122 L36 122 L8 132 L8 118 L28 96 C28 62 36 30 60 6 Z" fill="#EAF2FF" '
                         'stroke="%s" stroke-width="8" stroke-linejoin="round"/><ellipse cx="60" cy="52" rx="14" '
                         'ry="20" fill="#7BD3F5" stroke="%s" stroke-width="6"/></g>' % (INK, INK, INK, INK, INK),
                         "Level icon 81: space shooter")
ART["icon_82.svg"] = svg(200, 200,
                         '<rect width="200" height="200" rx="30" fill="#8FDDF2"/>'
                         '<path d="M0 70 q25 -10 50 0 t50 0 t50 0 t50 0" fill="none" stroke="#FFFFFF" stroke-width="5" '
                         'opacity="0.5"/><g transform="translate(40 22) scale(0.8)">'
                         + fish("#F26B6B", "stripes").split("</title>")[1].replace("</svg>\n", "") +
                         '</g><circle cx="100" cy="118" r="9" fill="#E8FBFF" stroke="#2F6F9A" stroke-width="3"/>'
                         '<rect y="150" width="200" height="50" rx="0" fill="#E8C98F"/>'
                         '<g transform="translate(72 138) scale(0.4)"><rect x="50" y="6" width="40" height="70" '
                         'rx="14" fill="#7BD3C4" stroke="%s" stroke-width="8"/><path d="M14 146 L24 90 C30 66 110 66 '
                         '116 90 L126 146 Z" fill="#F5B93C" stroke="%s" stroke-width="8"/></g>' % (INK, INK),
                         "Level icon 82: gallery shooter")

os.makedirs(OUT, exist_ok=True)
for name, text in ART.items():
    with open(os.path.join(OUT, name), "w") as f:
        f.write(text)
