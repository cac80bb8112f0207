#!/usr/bin/env python3
"""Writes the tile-match art (assets/art/levels/match_three/*.svg). Run from the repository root.

Every kind has its own colour AND its own symbol, so the kinds stay apart without colour."""
ART = "assets/art/levels/match_three/"
OUT = "#4A2C2A"

SYMBOLS = {
    1: ("#F26B6B", '<circle cx="55" cy="55" r="22" fill="#FFFFFF" stroke="{o}" stroke-width="5"/>'),
    2: ("#F5B93C", '<polygon points="55,28 82,78 28,78" fill="#FFFFFF" stroke="{o}" stroke-width="5" '
                   'stroke-linejoin="round"/>'),
    3: ("#6CC46C", '<polygon points="55,26 84,55 55,84 26,55" fill="#FFFFFF" stroke="{o}" stroke-width="5" '
                   'stroke-linejoin="round"/>'),
    4: ("#5AA9E6", '<polygon points="55,24 63,46 86,46 68,60 75,83 55,69 35,83 42,60 24,46 47,46" '
                   'fill="#FFFFFF" stroke="{o}" stroke-width="4" stroke-linejoin="round"/>'),
    5: ("#A77BD9", '<path d="M45 27 H65 V45 H83 V65 H65 V83 H45 V65 H27 V45 H45 Z" fill="#FFFFFF" '
                   'stroke="{o}" stroke-width="5" stroke-linejoin="round"/>'),
    6: ("#F08CC0", '<circle cx="55" cy="55" r="25" fill="none" stroke="#FFFFFF" stroke-width="12"/>'
                   '<circle cx="55" cy="55" r="31" fill="none" stroke="{o}" stroke-width="3"/>'
                   '<circle cx="55" cy="55" r="19" fill="none" stroke="{o}" stroke-width="3"/>'),
}


def write(name, body, w=110, h=110):
    with open(ART + name, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
                f'{body}</svg>\n')


for kind, (fill, symbol) in SYMBOLS.items():
    write(f"tile_{kind}.svg",
          f'<rect x="5" y="7" width="100" height="100" rx="22" fill="#00000030"/>'
          f'<rect x="4" y="3" width="100" height="100" rx="22" fill="{fill}" stroke="{OUT}" stroke-width="6"/>'
          f'<rect x="14" y="11" width="80" height="18" rx="9" fill="#FFFFFF55"/>' + symbol.format(o=OUT))
# A stone: never matches, only takes up a slot.
write("stone.svg",
      f'<rect x="5" y="7" width="100" height="100" rx="30" fill="#00000030"/>'
      f'<rect x="4" y="3" width="100" height="100" rx="30" fill="#9A9A9A" stroke="{OUT}" stroke-width="6"/>'
      f'<path d="M22 40 L88 30 M20 62 L90 56 M26 84 L84 80" stroke="#6E6E6E" stroke-width="7" '
      f'stroke-linecap="round"/>')
write("slot.svg", f'<rect x="4" y="4" width="102" height="102" rx="18" fill="#FFFFFFB0" stroke="{OUT}" '
      f'stroke-width="5" stroke-dasharray="10 7"/>')
write("bar.svg", f'<rect x="4" y="4" width="952" height="152" rx="40" fill="#8C5A3C" stroke="{OUT}" '
      f'stroke-width="8"/>', 960, 160)
write("tray.svg", f'<rect x="4" y="4" width="992" height="852" rx="50" fill="#FFF6E0" stroke="{OUT}" '
      f'stroke-width="8"/><rect x="30" y="30" width="940" height="800" rx="36" fill="none" stroke="#E8D3A8" '
      f'stroke-width="6" stroke-dasharray="18 12"/>', 1000, 860)
