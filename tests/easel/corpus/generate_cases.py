#!/usr/bin/env python3
"""Writes Easel's SVG corpus: small cases, one feature each, under cases/<area>/<name>.svg.

The cases are committed; run this again after changing a family here, then
`make_references` to draw their reference pictures with rsvg-convert. A case written by hand
straight into cases/<area>/ is just as good: this script only writes the names it knows and
leaves other files alone.

Malformed input (bad path data, a <use> that refers to itself) is left out: librsvg draws what
it can of it, while Easel refuses such a file with a message, which its own tests check. So
is what Debian's librsvg 2.54 plainly draws wrong, as Inkscape's drawing of the same case
shows: per-glyph x, y and rotate lists on <text> (it sets the glyphs as one run) and
<textPath>. Where a case is worth keeping although librsvg draws it wrong (<feDropShadow>, of
which it draws nothing; a url(#) paint, whose fallback it ignores; a property name in capitals,
which it ignores), `expected()` writes the
same picture by hand in terms librsvg draws right, as cases/<area>/assets/<name>.expected.svg,
and make_references draws the reference from that.

Every case is 200 x 200 user units drawn at 200 x 200 pixels on a transparent background, with
features large enough that a missing one is plainly visible (a few hundred pixels at least),
so the comparison's tolerance for anti-aliasing never hides a real difference.
"""

import base64
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")

HEAD = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
        ' width="{w}" height="{h}" viewBox="{vb}">\n')

cases = {}

# A case holding this comment gets its reference from Inkscape (make_references), for what
# librsvg plainly draws wrong.
INKSCAPE_REFERENCE = "<!-- reference: inkscape -->"


def expected(area, name, body, w=200, h=200):
    """The hand-made expected picture of case area/name, for a case librsvg draws wrong."""
    key = f"{area}/assets/{name}.expected"
    cases[key] = f'<?xml version="1.0" encoding="UTF-8"?>\n{HEAD.format(w=w, h=h, vb=f"0 0 {w} {h}")}{body.strip()}\n</svg>\n'


def case(area, name, body, w=200, h=200, vb=None, head=None):
    key = f"{area}/{name}"
    if key in cases:
        raise SystemExit(f"duplicate case {key}")
    top = head if head is not None else HEAD.format(w=w, h=h, vb=vb or f"0 0 {w} {h}")
    cases[key] = f'<?xml version="1.0" encoding="UTF-8"?>\n{top}{body.strip()}\n</svg>\n'


# --- shapes: geometry, transforms, units -------------------------------------------------

S = "shapes"
case(S, "rect", '<rect x="30" y="40" width="140" height="100" fill="#2a6"/>')
case(S, "rect-rounded", '<rect x="30" y="40" width="140" height="120" rx="30" ry="20" fill="#2a6"/>')
case(S, "rect-rx-only", '<rect x="30" y="40" width="140" height="120" rx="40" fill="#2a6"/>')
case(S, "rect-rx-clamped", '<rect x="30" y="40" width="140" height="100" rx="200" fill="#2a6"/>')
case(S, "rect-zero-width", '<rect x="30" y="40" width="0" height="100" fill="#2a6" stroke="#000" stroke-width="10"/>'
     '<rect x="60" y="60" width="80" height="80" fill="#36c"/>')
case(S, "circle", '<circle cx="100" cy="100" r="70" fill="#c33"/>')
case(S, "ellipse", '<ellipse cx="100" cy="100" rx="80" ry="45" fill="#c33"/>')
case(S, "line", '<line x1="20" y1="30" x2="180" y2="170" stroke="#036" stroke-width="14"/>')
case(S, "polyline", '<polyline points="20,180 60,30 100,150 140,40 180,170" fill="none" stroke="#639" stroke-width="10"/>')
case(S, "polyline-filled", '<polyline points="20,180 60,30 100,150 140,40 180,170" fill="#fc3"/>')
case(S, "polygon", '<polygon points="100,15 180,75 150,180 50,180 20,75" fill="#f80"/>')
case(S, "path-lines", '<path d="M 20 20 L 180 20 V 100 H 100 L 20 180 Z" fill="#069"/>')
case(S, "path-relative", '<path d="m 20 20 l 160 0 v 80 h -80 l -80 80 z" fill="#069"/>')
case(S, "path-cubic", '<path d="M 20 180 C 20 20 180 20 180 180 S 100 120 20 180 Z" fill="#936"/>')
case(S, "path-quadratic", '<path d="M 20 100 Q 60 10 100 100 T 180 100 L 180 190 L 20 190 Z" fill="#396"/>')
case(S, "path-arcs", '<path d="M 40 100 A 60 40 0 0 1 160 100 A 60 40 0 0 1 40 100 Z" fill="#c60"/>'
     '<path d="M 60 160 a 20 20 0 1 0 40 0" fill="none" stroke="#000" stroke-width="6"/>')
case(S, "path-arc-flags", ''.join(
    f'<path d="M {x} 100 A 30 20 0 {la} {sw} {x + 30} 120" fill="none" stroke="{c}" stroke-width="5"/>'
    for x, la, sw, c in ((20, 0, 0, "#c00"), (60, 0, 1, "#0a0"), (100, 1, 0, "#00c"), (140, 1, 1, "#a0a"))))
case(S, "path-arc-rotated", '<path d="M 40 140 A 70 30 30 0 1 160 60 A 70 30 30 0 1 40 140 Z" fill="#0aa"/>')
case(S, "path-implicit-commands", '<path d="M20,20 180,20 180,180 l-40,0 0,-120 -80,0 0,120 Z" fill="#a50"/>')
case(S, "path-compact-numbers", '<path d="M20.5.5L180-0 180 180 20 180zM60 60h80v80H60z" fill="#555" fill-rule="evenodd"/>')
case(S, "path-subpaths", '<path d="M 20 20 H 90 V 90 H 20 Z M 110 110 H 180 V 180 H 110 Z M 110 20 h 70 v 70 z" fill="#36c"/>')
# Open subpaths filled: the fill closes each with a straight side, and a subpath of lines
# along one line (a flag's stripes, drawn as strokes with the default black fill) has none.
case(S, "open-fill-triangle", '<path d="M 20 180 L 100 20 L 180 180" fill="#2a6"/>')
case(S, "open-fill-stripes", ''.join(f'<path d="M 0 {y} H 200" stroke="{c}" stroke-width="40"/>'
                                     for y, c in ((20, "#c33"), (60, "#fff"), (100, "#36c"), (140, "#fff"), (180, "#c33"))))
case(S, "open-fill-mixed-subpaths", '<path d="M 20 20 H 90 V 90 H 20 Z M 110 110 H 180 V 180 M 20 120 L 90 190" fill="#36c" stroke="#000" stroke-width="4"/>')
case(S, "open-fill-curve", '<path d="M 20 150 C 20 20 180 20 180 150" fill="#936"/>')
case(S, "transform-translate", '<rect x="0" y="0" width="100" height="60" fill="#2a6" transform="translate(50 70)"/>')
case(S, "transform-scale", '<rect x="10" y="10" width="50" height="30" fill="#2a6" transform="scale(3 4)"/>')
case(S, "transform-rotate", '<rect x="60" y="60" width="80" height="80" fill="#2a6" transform="rotate(30)"/>')
case(S, "transform-rotate-center", '<rect x="50" y="70" width="100" height="60" fill="#2a6" transform="rotate(45 100 100)"/>')
case(S, "transform-skewx", '<rect x="40" y="40" width="80" height="120" fill="#2a6" transform="skewX(20)"/>')
case(S, "transform-skewy", '<rect x="40" y="20" width="120" height="80" fill="#2a6" transform="skewY(25)"/>')
case(S, "transform-matrix", '<rect x="20" y="20" width="80" height="80" fill="#2a6" transform="matrix(1.2 0.3 -0.2 1 40 10)"/>')
case(S, "transform-list", '<rect x="0" y="0" width="80" height="50" fill="#2a6" transform="translate(100 100) rotate(-30) scale(1.5) translate(-40 -25)"/>')
case(S, "transform-nested", '<g transform="translate(100 20)"><g transform="rotate(20)">'
     '<rect x="0" y="0" width="70" height="120" fill="#2a6"/></g></g>')
case(S, "units-absolute", '<rect x="0.5in" y="10mm" width="3cm" height="72pt" fill="#2a6"/>'
     '<circle cx="140" cy="140" r="4pc" fill="#c33"/>')
case(S, "units-percent", '<rect x="10%" y="20%" width="50%" height="60%" fill="#2a6"/><circle cx="80%" cy="80%" r="10%" fill="#c33"/>')
case(S, "units-em", '<rect x="1em" y="2em" width="8em" height="6em" fill="#2a6" font-size="16"/>')
case(S, "viewbox-scaled", '<rect x="5" y="5" width="40" height="30" fill="#2a6"/><circle cx="35" cy="35" r="12" fill="#c33"/>',
     vb="0 0 50 50")
case(S, "viewbox-offset", '<rect x="100" y="100" width="60" height="60" fill="#2a6"/>', vb="80 80 100 100")
case(S, "viewbox-meet", '<rect x="0" y="0" width="100" height="50" fill="#2a6"/><circle cx="50" cy="25" r="20" fill="#c33"/>',
     vb="0 0 100 50")
case(S, "viewbox-slice", '<rect x="0" y="0" width="100" height="50" fill="#2a6"/><circle cx="50" cy="25" r="20" fill="#c33"/>',
     head=HEAD.format(w=200, h=200, vb="0 0 100 50")[:-2] + ' preserveAspectRatio="xMidYMid slice">\n')
case(S, "viewbox-none", '<rect x="0" y="0" width="100" height="50" fill="#2a6"/><circle cx="50" cy="25" r="20" fill="#c33"/>',
     head=HEAD.format(w=200, h=200, vb="0 0 100 50")[:-2] + ' preserveAspectRatio="none">\n')

# --- painting: colours, opacity, strokes, dashes, markers ---------------------------------

P = "painting"
for name, colour in (("named", "cornflowerblue"), ("hex3", "#c3f"), ("hex6", "#c03a7f"),
                     ("rgb", "rgb(200, 60, 20)"), ("rgb-percent", "rgb(20%, 60%, 80%)"),
                     ("hsl", "hsl(120, 60%, 40%)"), ("rgba", "rgba(200, 0, 0, 0.5)"),
                     ("hex8", "#00c00080"), ("transparent", "transparent")):
    case(P, f"colour-{name}", f'<rect x="20" y="20" width="160" height="160" fill="{colour}" stroke="#036" stroke-width="8"/>')
case(P, "colour-uppercase", '<rect x="20" y="20" width="160" height="160" fill="#A0C0F0" stroke="RED" stroke-width="8"/>')
case(P, "fill-none", '<rect x="20" y="20" width="160" height="160" fill="none" stroke="#000" stroke-width="6"/>')
case(P, "fill-default-black", '<rect x="40" y="40" width="120" height="120"/>')
case(P, "fill-currentcolor", '<g color="#d60"><rect x="20" y="20" width="160" height="160" fill="currentColor" stroke="#000" stroke-width="4"/></g>')
case(P, "fill-inherited", '<g fill="#639" stroke="#fc0" stroke-width="8"><rect x="20" y="20" width="70" height="160"/>'
     '<circle cx="140" cy="100" r="40" fill="#0a6"/></g>')
star = "M 100 10 L 150 190 L 10 70 L 190 70 L 50 190 Z"
case(P, "fill-rule-nonzero", f'<path d="{star}" fill="#c33" fill-rule="nonzero"/>')
case(P, "fill-rule-evenodd", f'<path d="{star}" fill="#c33" fill-rule="evenodd"/>')
case(P, "fill-opacity", '<rect x="20" y="20" width="110" height="110" fill="#00f"/><rect x="70" y="70" width="110" height="110" fill="#f00" fill-opacity="0.5"/>')
case(P, "stroke-opacity", '<rect x="40" y="40" width="120" height="120" fill="#0a0" stroke="#00f" stroke-width="30" stroke-opacity="0.5"/>')
case(P, "opacity-shape", '<rect x="40" y="40" width="120" height="120" fill="#0a0" stroke="#00f" stroke-width="30" opacity="0.5"/>')
case(P, "opacity-and-fill-opacity", '<rect x="20" y="20" width="160" height="160" fill="#f00" fill-opacity="0.5" opacity="0.5"/>')
case(P, "stroke-width", ''.join(f'<line x1="20" y1="{y}" x2="180" y2="{y}" stroke="#036" stroke-width="{w}"/>'
                                for y, w in ((30, 2), (60, 6), (100, 14), (150, 30))))
for cap in ("butt", "round", "square"):
    case(P, f"stroke-linecap-{cap}", f'<path d="M 50 60 L 150 60 M 50 140 L 150 120" fill="none" stroke="#036" stroke-width="30" stroke-linecap="{cap}"/>'
         '<path d="M 50 60 L 150 60" stroke="#fc0" stroke-width="2"/>')
for join in ("miter", "round", "bevel"):
    case(P, f"stroke-linejoin-{join}", f'<path d="M 30 160 L 100 40 L 170 160" fill="none" stroke="#036" stroke-width="30" stroke-linejoin="{join}"/>')
case(P, "stroke-miterlimit-cut", '<path d="M 30 170 L 100 30 L 110 170" fill="none" stroke="#036" stroke-width="16" stroke-miterlimit="2"/>')
case(P, "stroke-miterlimit-kept", '<path d="M 30 170 L 100 40 L 120 170" fill="none" stroke="#036" stroke-width="16" stroke-miterlimit="10"/>')
case(P, "stroke-closed-join", '<path d="M 40 40 L 160 40 L 160 160 L 40 160 Z" fill="none" stroke="#036" stroke-width="24" stroke-linejoin="miter"/>')
case(P, "stroke-transformed", '<circle cx="0" cy="0" r="30" fill="none" stroke="#036" stroke-width="6" transform="translate(100 100) scale(2.5 1.5)"/>')
case(P, "dash-basic", '<line x1="20" y1="100" x2="180" y2="100" stroke="#c33" stroke-width="20" stroke-dasharray="30 15"/>')
case(P, "dash-odd-count", '<line x1="20" y1="100" x2="180" y2="100" stroke="#c33" stroke-width="20" stroke-dasharray="30 10 5"/>')
case(P, "dash-offset", '<line x1="20" y1="100" x2="180" y2="100" stroke="#c33" stroke-width="20" stroke-dasharray="30 15" stroke-dashoffset="20"/>')
case(P, "dash-negative-offset", '<line x1="20" y1="100" x2="180" y2="100" stroke="#c33" stroke-width="20" stroke-dasharray="30 15" stroke-dashoffset="-12"/>')
case(P, "dash-round-caps", '<line x1="30" y1="100" x2="170" y2="100" stroke="#c33" stroke-width="20" stroke-dasharray="1 30" stroke-linecap="round"/>')
case(P, "dash-circle", '<circle cx="100" cy="100" r="70" fill="none" stroke="#36c" stroke-width="16" stroke-dasharray="40 20"/>')
case(P, "dash-rect-percent", '<rect x="30" y="30" width="140" height="140" fill="#eee" stroke="#36c" stroke-width="12" stroke-dasharray="10%, 5%"/>')
case(P, "dash-zero-sum", '<line x1="20" y1="100" x2="180" y2="100" stroke="#c33" stroke-width="20" stroke-dasharray="0 0"/>')
case(P, "dash-curve", '<path d="M 20 160 C 40 20 160 20 180 160" fill="none" stroke="#693" stroke-width="14" stroke-dasharray="25 10"/>')
case(P, "dash-on-transformed", '<line x1="10" y1="50" x2="90" y2="50" stroke="#c33" stroke-width="8" stroke-dasharray="10 5" transform="scale(2)"/>')
case(P, "paint-order-stroke", '<circle cx="100" cy="100" r="60" fill="#fc0" stroke="#036" stroke-width="30" paint-order="stroke"/>')

# Paint that names no server, or is malformed: the fallback colour, or none.
PGRAD = '<defs><linearGradient id="g"><stop offset="0" stop-color="#1a4"/><stop offset="1" stop-color="#fc0"/></linearGradient><rect id="r" width="1" height="1"/></defs>'
for name, paint in (("missing-ref", "url(#nothing)"), ("missing-ref-fallback", "url(#nothing) #c33"),
                    ("missing-ref-fallback-none", "url(#nothing) none"), ("empty-fragment-fallback", "url(#) #36c"),
                    ("unclosed-url", "url(#g"), ("unclosed-missing-url", "url(#nothing"),
                    ("not-a-server-fallback", "url(#r) #c33"), ("not-a-server", "url(#r)"),
                    ("quoted-url", "url('#g') #c33"), ("unclosed-colour", "rgb(200, 60, 20")):
    case(P, f"paint-{name}", PGRAD + f'<g fill="#888"><rect x="20" y="20" width="160" height="160" fill="{paint}" stroke="#036" stroke-width="8"/></g>')
expected(P, "paint-empty-fragment-fallback", PGRAD + '<g fill="#888"><rect x="20" y="20" width="160" height="160" fill="#36c" stroke="#036" stroke-width="8"/></g>')
case(P, "paint-missing-ref-in-style", PGRAD + '<rect x="20" y="20" width="160" height="160" style="fill:url(#nothing) #c33;stroke:url(#nothing);stroke-width:8"/>')

MARK = ('<defs><marker id="m" markerWidth="8" markerHeight="8" refX="4" refY="4" markerUnits="strokeWidth"{o}>'
        '<path d="M 0 0 L 8 4 L 0 8 Z" fill="#c00"/></marker></defs>')
mpath = 'd="M 30 160 L 80 50 L 130 150 L 175 40" fill="none" stroke="#036" stroke-width="4"'
case(P, "marker-end", MARK.format(o="") + f'<path {mpath} marker-end="url(#m)"/>')
case(P, "marker-start", MARK.format(o="") + f'<path {mpath} marker-start="url(#m)"/>')
case(P, "marker-mid", MARK.format(o="") + f'<path {mpath} marker-mid="url(#m)"/>')
case(P, "marker-all", MARK.format(o="") + f'<path {mpath} marker-start="url(#m)" marker-mid="url(#m)" marker-end="url(#m)"/>')
case(P, "marker-orient-auto", MARK.format(o=' orient="auto"') + f'<path {mpath} marker-start="url(#m)" marker-mid="url(#m)" marker-end="url(#m)"/>')
case(P, "marker-orient-angle", MARK.format(o=' orient="45"') + f'<path {mpath} marker-mid="url(#m)"/>')
case(P, "marker-auto-start-reverse", MARK.format(o=' orient="auto-start-reverse"') + f'<path {mpath} marker-start="url(#m)" marker-end="url(#m)"/>')
case(P, "marker-user-space", '<defs><marker id="m" markerWidth="30" markerHeight="30" refX="15" refY="15" markerUnits="userSpaceOnUse">'
     '<circle cx="15" cy="15" r="12" fill="#0a0"/></marker></defs>' + f'<path {mpath} marker-start="url(#m)" marker-mid="url(#m)" marker-end="url(#m)"/>')
case(P, "marker-viewbox", '<defs><marker id="m" viewBox="0 0 100 100" markerWidth="8" markerHeight="8" refX="50" refY="50" orient="auto">'
     '<path d="M 0 0 L 100 50 L 0 100 z" fill="#90c"/></marker></defs>' + f'<path {mpath} marker-mid="url(#m)" marker-end="url(#m)"/>')
case(P, "marker-property-css", MARK.format(o=' orient="auto"') + f'<path {mpath} style="marker: url(#m)"/>')
case(P, "marker-on-line-polyline", MARK.format(o=' orient="auto"') +
     '<line x1="20" y1="40" x2="170" y2="40" stroke="#036" stroke-width="4" marker-end="url(#m)"/>'
     '<polyline points="20,100 90,170 170,100" fill="none" stroke="#036" stroke-width="4" marker-start="url(#m)" marker-mid="url(#m)" marker-end="url(#m)"/>')

# --- paint servers: gradients and patterns ------------------------------------------------

G = "paint-servers"
STOPS = '<stop offset="0" stop-color="#1a4"/><stop offset="1" stop-color="#fc0"/>'
STOPS3 = '<stop offset="0" stop-color="#c00"/><stop offset="0.5" stop-color="#fff"/><stop offset="1" stop-color="#00c"/>'


def grad(area, name, defs, shape='<rect x="20" y="20" width="160" height="160" fill="url(#g)"/>'):
    case(area, name, f"<defs>{defs}</defs>{shape}")


grad(G, "linear-horizontal", f'<linearGradient id="g">{STOPS}</linearGradient>')
grad(G, "linear-vertical", f'<linearGradient id="g" x2="0" y2="1">{STOPS}</linearGradient>')
grad(G, "linear-diagonal", f'<linearGradient id="g" x1="0" y1="0" x2="1" y2="1">{STOPS3}</linearGradient>')
grad(G, "linear-bbox-nonsquare", f'<linearGradient id="g" x1="0" y1="0" x2="1" y2="1">{STOPS3}</linearGradient>',
     '<rect x="10" y="60" width="180" height="80" fill="url(#g)"/>')
grad(G, "linear-user-space", f'<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="50" y1="0" x2="150" y2="0">{STOPS}</linearGradient>')
grad(G, "linear-percent", f'<linearGradient id="g" x1="25%" y1="0%" x2="75%" y2="0%">{STOPS}</linearGradient>')
grad(G, "linear-three-stops", f'<linearGradient id="g">{STOPS3}</linearGradient>')
grad(G, "linear-stop-offsets", '<linearGradient id="g"><stop offset="20%" stop-color="#c00"/><stop offset="40%" stop-color="#0c0"/>'
     '<stop offset="0.3" stop-color="#00c"/><stop offset="80%" stop-color="#fc0"/></linearGradient>')
grad(G, "linear-stop-opacity", '<linearGradient id="g"><stop offset="0" stop-color="#00c"/><stop offset="1" stop-color="#00c" stop-opacity="0"/></linearGradient>')
grad(G, "linear-stop-style", '<linearGradient id="g"><stop offset="0" style="stop-color:#c0c;stop-opacity:1"/><stop offset="1" style="stop-color:#0cc;stop-opacity:0.6"/></linearGradient>')
for spread in ("pad", "reflect", "repeat"):
    grad(G, f"linear-spread-{spread}", f'<linearGradient id="g" x1="0.4" x2="0.6" spreadMethod="{spread}">{STOPS3}</linearGradient>')
grad(G, "linear-transform", f'<linearGradient id="g" gradientTransform="rotate(45 0.5 0.5)">{STOPS3}</linearGradient>')
grad(G, "linear-transform-user-space", f'<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="60" y2="0" '
     f'gradientTransform="translate(40 0) skewX(30)" spreadMethod="repeat">{STOPS}</linearGradient>')
grad(G, "linear-href-stops", f'<linearGradient id="base">{STOPS3}</linearGradient>'
     '<linearGradient id="g" xlink:href="#base" x2="0" y2="1"/>')
grad(G, "linear-href-attributes", '<linearGradient id="base" x2="0" y2="1" spreadMethod="reflect"/>'
     f'<linearGradient id="g" href="#base" y2="0.5">{STOPS}</linearGradient>')
grad(G, "linear-on-stroke", f'<linearGradient id="g">{STOPS3}</linearGradient>',
     '<circle cx="100" cy="100" r="65" fill="none" stroke="url(#g)" stroke-width="30"/>')
grad(G, "linear-group-shapes", f'<linearGradient id="g">{STOPS}</linearGradient>',
     '<g fill="url(#g)"><rect x="10" y="10" width="80" height="180"/><circle cx="145" cy="100" r="45"/></g>')
grad(G, "linear-single-stop", '<linearGradient id="g"><stop offset="0.5" stop-color="#a3c"/></linearGradient>')
grad(G, "linear-no-stops", '<linearGradient id="g"/>',
     '<rect x="20" y="20" width="160" height="160" fill="url(#g)" stroke="#000" stroke-width="6"/>')
grad(G, "paint-fallback", '', '<rect x="20" y="20" width="160" height="160" fill="url(#missing) #3a9"/>')
grad(G, "paint-missing-no-fallback", '', '<rect x="20" y="20" width="160" height="160" fill="url(#missing)" stroke="#000" stroke-width="6"/>')
grad(G, "radial-basic", f'<radialGradient id="g">{STOPS3}</radialGradient>')
grad(G, "radial-center-radius", f'<radialGradient id="g" cx="0.3" cy="0.3" r="0.6">{STOPS}</radialGradient>')
grad(G, "radial-focal", f'<radialGradient id="g" fx="0.25" fy="0.3">{STOPS3}</radialGradient>')
grad(G, "radial-user-space", f'<radialGradient id="g" gradientUnits="userSpaceOnUse" cx="100" cy="100" r="50">{STOPS}</radialGradient>')
grad(G, "radial-bbox-nonsquare", f'<radialGradient id="g">{STOPS3}</radialGradient>',
     '<rect x="10" y="60" width="180" height="80" fill="url(#g)"/>')
for spread in ("reflect", "repeat"):
    grad(G, f"radial-spread-{spread}", f'<radialGradient id="g" r="0.2" spreadMethod="{spread}">{STOPS3}</radialGradient>')
grad(G, "radial-transform", f'<radialGradient id="g" gradientTransform="translate(0.5 0.5) scale(1 0.4) rotate(30) translate(-0.5 -0.5)">{STOPS3}</radialGradient>')
grad(G, "radial-on-stroke", f'<radialGradient id="g" gradientUnits="userSpaceOnUse" cx="100" cy="100" r="90">{STOPS3}</radialGradient>',
     '<rect x="30" y="30" width="140" height="140" fill="none" stroke="url(#g)" stroke-width="30"/>')
grad(G, "gradient-opacity-combined", f'<linearGradient id="g">{STOPS}</linearGradient>',
     '<rect x="20" y="20" width="160" height="160" fill="#00c"/><rect x="20" y="60" width="160" height="80" fill="url(#g)" fill-opacity="0.5"/>')
PAT = '<rect width="10" height="10" fill="#36c"/><circle cx="15" cy="15" r="5" fill="#c33"/>'
grad(G, "pattern-user-space", f'<pattern id="g" patternUnits="userSpaceOnUse" width="20" height="20">{PAT}</pattern>')
grad(G, "pattern-bbox-units", f'<pattern id="g" width="0.125" height="0.125">{PAT}</pattern>')
grad(G, "pattern-content-bbox", '<pattern id="g" width="0.25" height="0.25" patternContentUnits="objectBoundingBox">'
     '<rect width="0.125" height="0.125" fill="#36c"/><circle cx="0.1875" cy="0.1875" r="0.0625" fill="#c33"/></pattern>')
grad(G, "pattern-viewbox", '<pattern id="g" patternUnits="userSpaceOnUse" width="40" height="40" viewBox="0 0 10 10">'
     '<path d="M 0 0 L 10 10 M 10 0 L 0 10" stroke="#063" stroke-width="2"/></pattern>')
grad(G, "pattern-offset", f'<pattern id="g" patternUnits="userSpaceOnUse" x="7" y="3" width="20" height="20">{PAT}</pattern>')
grad(G, "pattern-transform", f'<pattern id="g" patternUnits="userSpaceOnUse" width="20" height="20" patternTransform="rotate(30) scale(1.5)">{PAT}</pattern>')
grad(G, "pattern-href", f'<pattern id="base" patternUnits="userSpaceOnUse" width="20" height="20">{PAT}</pattern>'
     '<pattern id="g" xlink:href="#base" patternTransform="scale(2)"/>')
grad(G, "pattern-on-stroke", f'<pattern id="g" patternUnits="userSpaceOnUse" width="20" height="20">{PAT}</pattern>',
     '<circle cx="100" cy="100" r="65" fill="none" stroke="url(#g)" stroke-width="30"/>')
grad(G, "pattern-gradient-inside", f'<linearGradient id="lg">{STOPS}</linearGradient>'
     '<pattern id="g" patternUnits="userSpaceOnUse" width="50" height="50"><rect x="5" y="5" width="40" height="40" fill="url(#lg)"/></pattern>')

# --- masking: clip paths, masks, group opacity --------------------------------------------

M = "masking"
BG = '<rect x="0" y="0" width="200" height="200" fill="#36c"/><circle cx="100" cy="100" r="60" fill="#fc0"/>'
case(M, "clip-rect", f'<defs><clipPath id="c"><rect x="40" y="40" width="120" height="90"/></clipPath></defs><g clip-path="url(#c)">{BG}</g>')
case(M, "clip-circle-on-shape", '<defs><clipPath id="c"><circle cx="100" cy="100" r="70"/></clipPath></defs>'
     '<rect x="0" y="0" width="200" height="200" fill="#c33" clip-path="url(#c)"/>')
case(M, "clip-star-evenodd", f'<defs><clipPath id="c"><path d="{star}" clip-rule="evenodd"/></clipPath></defs><g clip-path="url(#c)">{BG}</g>')
case(M, "clip-star-nonzero", f'<defs><clipPath id="c"><path d="{star}"/></clipPath></defs><g clip-path="url(#c)">{BG}</g>')
case(M, "clip-several-shapes", '<defs><clipPath id="c"><circle cx="60" cy="60" r="45"/><rect x="100" y="100" width="80" height="80"/></clipPath></defs>'
     f'<g clip-path="url(#c)">{BG}</g>')
case(M, "clip-transformed-child", '<defs><clipPath id="c"><rect x="-50" y="-30" width="100" height="60" transform="translate(100 100) rotate(30)"/></clipPath></defs>'
     f'<g clip-path="url(#c)">{BG}</g>')
case(M, "clip-on-transformed-group", '<defs><clipPath id="c"><rect x="0" y="0" width="60" height="60"/></clipPath></defs>'
     '<g transform="translate(40 40) scale(2)" clip-path="url(#c)"><rect x="-20" y="-20" width="100" height="100" fill="#36c"/>'
     '<circle cx="30" cy="30" r="25" fill="#fc0"/></g>')
case(M, "clip-bbox-units", '<defs><clipPath id="c" clipPathUnits="objectBoundingBox"><circle cx="0.5" cy="0.5" r="0.4"/></clipPath></defs>'
     '<rect x="20" y="50" width="160" height="100" fill="#c33" clip-path="url(#c)"/>')
case(M, "clip-nested-clip", '<defs><clipPath id="inner"><rect x="0" y="0" width="120" height="200"/></clipPath>'
     '<clipPath id="c" clip-path="url(#inner)"><circle cx="100" cy="100" r="70"/></clipPath></defs>'
     f'<g clip-path="url(#c)">{BG}</g>')
case(M, "clip-group-and-child", '<defs><clipPath id="a"><rect x="20" y="20" width="120" height="160"/></clipPath>'
     '<clipPath id="b"><circle cx="120" cy="100" r="70"/></clipPath></defs>'
     '<g clip-path="url(#a)"><rect x="0" y="0" width="200" height="200" fill="#c33" clip-path="url(#b)"/></g>')
case(M, "clip-use", '<defs><circle id="shape" cx="100" cy="100" r="70"/><clipPath id="c"><use xlink:href="#shape"/></clipPath></defs>'
     f'<g clip-path="url(#c)">{BG}</g>')
case(M, "clip-stroke-ignored", '<defs><clipPath id="c"><rect x="60" y="60" width="80" height="80" stroke="#000" stroke-width="40"/></clipPath></defs>'
     f'<g clip-path="url(#c)">{BG}</g>')
case(M, "clip-missing-reference", f'<g clip-path="url(#nothing)">{BG}</g>')
WHITE_GRAD = '<linearGradient id="lg"><stop offset="0" stop-color="#fff"/><stop offset="1" stop-color="#000"/></linearGradient>'
case(M, "mask-white-shape", '<defs><mask id="m"><circle cx="100" cy="100" r="70" fill="#fff"/></mask></defs>'
     f'<g mask="url(#m)">{BG}</g>')
case(M, "mask-luminance-grey", '<defs><mask id="m"><rect x="0" y="0" width="100" height="200" fill="#fff"/>'
     '<rect x="100" y="0" width="100" height="200" fill="#808080"/></mask></defs>' f'<g mask="url(#m)">{BG}</g>')
case(M, "mask-gradient", f'<defs>{WHITE_GRAD}<mask id="m"><rect x="0" y="0" width="200" height="200" fill="url(#lg)"/></mask></defs>'
     f'<g mask="url(#m)">{BG}</g>')
case(M, "mask-coloured-luminance", '<defs><mask id="m"><rect x="0" y="0" width="200" height="70" fill="#f00"/>'
     '<rect x="0" y="70" width="200" height="60" fill="#0f0"/><rect x="0" y="130" width="200" height="70" fill="#00f"/></mask></defs>'
     f'<g mask="url(#m)">{BG}</g>')
case(M, "mask-on-shape", f'<defs>{WHITE_GRAD}<mask id="m"><rect x="0" y="0" width="200" height="200" fill="url(#lg)"/></mask></defs>'
     '<circle cx="100" cy="100" r="80" fill="#c33" mask="url(#m)"/>')
case(M, "mask-bbox-region", '<defs><mask id="m" x="0.25" y="0.25" width="0.5" height="0.5">'
     '<rect x="0" y="0" width="200" height="200" fill="#fff"/></mask></defs>' '<rect x="20" y="20" width="160" height="160" fill="#c33" mask="url(#m)"/>')
case(M, "mask-user-space-region", '<defs><mask id="m" maskUnits="userSpaceOnUse" x="30" y="60" width="140" height="80">'
     '<rect x="0" y="0" width="200" height="200" fill="#fff"/></mask></defs>' f'<g mask="url(#m)">{BG}</g>')
case(M, "mask-content-bbox", '<defs><mask id="m" maskContentUnits="objectBoundingBox"><circle cx="0.5" cy="0.5" r="0.5" fill="#fff"/></mask></defs>'
     '<rect x="20" y="50" width="160" height="100" fill="#c33" mask="url(#m)"/>')
case(M, "mask-type-alpha", '<defs><mask id="m" mask-type="alpha"><circle cx="100" cy="100" r="70" fill="#000" fill-opacity="0.6"/></mask></defs>'
     f'<g mask="url(#m)">{BG}</g>')
case(M, "mask-and-clip", '<defs><clipPath id="c"><rect x="0" y="0" width="200" height="100"/></clipPath>'
     '<mask id="m"><circle cx="100" cy="100" r="70" fill="#fff"/></mask></defs>' f'<g clip-path="url(#c)" mask="url(#m)">{BG}</g>')
case(M, "group-opacity", '<g opacity="0.5"><rect x="20" y="20" width="110" height="110" fill="#00f"/>'
     '<rect x="70" y="70" width="110" height="110" fill="#f00"/></g>')
case(M, "group-opacity-nested", '<g opacity="0.6"><rect x="20" y="20" width="110" height="110" fill="#00f"/>'
     '<g opacity="0.6"><rect x="70" y="70" width="110" height="110" fill="#f00"/><circle cx="100" cy="100" r="40" fill="#0a0"/></g></g>')
case(M, "group-opacity-stroke", '<g opacity="0.5"><circle cx="100" cy="100" r="60" fill="#fc0" stroke="#036" stroke-width="30"/></g>')
case(M, "group-opacity-clip", '<defs><clipPath id="c"><circle cx="100" cy="100" r="80"/></clipPath></defs>'
     f'<g opacity="0.5" clip-path="url(#c)">{BG}</g>')

# --- structure: groups, use, symbol, nested svg, switch, display, CSS ---------------------

T = "structure"
case(T, "group-transform-inherit", '<g transform="translate(20 20)" fill="#c33"><rect width="60" height="60"/><g transform="translate(80 80)"><rect width="60" height="60" fill="#36c"/></g></g>')
case(T, "defs-not-drawn", '<defs><rect id="r" x="0" y="0" width="200" height="200" fill="#f00"/></defs><circle cx="100" cy="100" r="50" fill="#0a0"/>')
case(T, "title-desc-metadata", '<title>A title</title><desc>Words</desc><metadata><x/></metadata><circle cx="100" cy="100" r="50" fill="#0a0"><title>hi</title></circle>')
case(T, "link-a", '<a xlink:href="https://example.org/"><rect x="30" y="30" width="140" height="140" fill="#36c"/></a>')
case(T, "unknown-element-skipped", '<frobnicate><rect x="0" y="0" width="200" height="200" fill="#f00"/></frobnicate><circle cx="100" cy="100" r="50" fill="#0a0"/>')
case(T, "use-basic", '<defs><rect id="r" width="60" height="60" fill="#c33"/></defs><use xlink:href="#r" x="20" y="20"/><use xlink:href="#r" x="110" y="110"/>')
case(T, "use-href-svg2", '<defs><rect id="r" width="60" height="60" fill="#c33"/></defs><use href="#r" x="70" y="70"/>')
case(T, "use-transform", '<defs><rect id="r" width="60" height="40" fill="#c33"/></defs><use xlink:href="#r" transform="translate(100 100) rotate(45)" x="-30" y="-20"/>')
case(T, "use-of-visible", '<circle id="c" cx="50" cy="50" r="35" fill="#36c"/><use xlink:href="#c" x="100" y="100"/>')
case(T, "use-of-group", '<defs><g id="g"><rect width="50" height="50" fill="#c33"/><circle cx="50" cy="50" r="25" fill="#36c"/></g></defs>'
     '<use xlink:href="#g" x="20" y="20"/><use xlink:href="#g" x="110" y="110"/>')
case(T, "use-inherits-fill", '<defs><path id="p" d="M 0 0 L 60 0 L 30 50 Z"/></defs><use xlink:href="#p" x="20" y="30" fill="#c33"/><use xlink:href="#p" x="110" y="110" fill="#36c"/>')
case(T, "use-own-fill-wins", '<defs><path id="p" d="M 0 0 L 60 0 L 30 50 Z" fill="#0a0"/></defs><use xlink:href="#p" x="70" y="70" fill="#c33"/>')
case(T, "use-of-use", '<defs><rect id="r" width="50" height="50" fill="#c33"/><use id="u" xlink:href="#r" x="20" y="20"/></defs>'
     '<use xlink:href="#u" x="20" y="20"/><use xlink:href="#u" x="100" y="100"/>')
case(T, "use-missing-reference", '<use xlink:href="#nothing"/><circle cx="100" cy="100" r="50" fill="#0a0"/>')
case(T, "use-opacity", '<defs><rect id="r" width="100" height="100" fill="#c33"/></defs><rect x="20" y="20" width="100" height="100" fill="#36c"/>'
     '<use xlink:href="#r" x="80" y="80" opacity="0.5"/>')
SYM = '<symbol id="s" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#c33"/><rect x="0" y="0" width="5" height="5" fill="#36c"/></symbol>'
case(T, "symbol-use", f'<defs>{SYM}</defs><use xlink:href="#s" x="20" y="20" width="80" height="80"/><use xlink:href="#s" x="110" y="110" width="60" height="60"/>')
case(T, "symbol-outside-defs", f'{SYM}<use xlink:href="#s" x="40" y="40" width="120" height="120"/>')
case(T, "symbol-no-size", '<symbol id="s"><circle cx="50" cy="50" r="40" fill="#c33"/></symbol><use xlink:href="#s" x="50" y="50"/>')
case(T, "symbol-fit", f'<defs>{SYM}</defs><use xlink:href="#s" x="20" y="60" width="160" height="80"/>')
case(T, "symbol-fit-none", SYM.replace('viewBox="0 0 10 10"', 'viewBox="0 0 10 10" preserveAspectRatio="none"') +
     '<use xlink:href="#s" x="20" y="60" width="160" height="80"/>')
case(T, "symbol-overflow-clip", '<symbol id="s" viewBox="0 0 10 10"><circle cx="5" cy="5" r="8" fill="#c33"/></symbol>'
     '<use xlink:href="#s" x="50" y="50" width="100" height="100"/>')
case(T, "nested-svg", '<svg x="50" y="50" width="100" height="100"><rect width="100" height="100" fill="#36c"/><circle cx="100" cy="100" r="40" fill="#fc0"/></svg>')
case(T, "nested-svg-viewbox", '<svg x="20" y="20" width="160" height="160" viewBox="0 0 10 10"><rect width="5" height="5" fill="#36c"/><circle cx="7" cy="7" r="3" fill="#c33"/></svg>')
case(T, "nested-svg-overflow-visible", '<svg x="50" y="50" width="100" height="100" overflow="visible"><rect width="100" height="100" fill="#36c"/><circle cx="100" cy="100" r="40" fill="#fc0"/></svg>')
case(T, "nested-svg-fit", '<svg x="20" y="60" width="160" height="80" viewBox="0 0 10 10"><rect width="10" height="10" fill="#36c"/><circle cx="5" cy="5" r="4" fill="#c33"/></svg>')
case(T, "switch-first-child", '<switch><rect x="30" y="30" width="140" height="140" fill="#0a0"/><rect x="0" y="0" width="200" height="200" fill="#f00"/></switch>')
case(T, "switch-system-language", '<switch><rect x="0" y="0" width="200" height="200" fill="#f00" systemLanguage="xx-nonexistent"/>'
     '<rect x="30" y="30" width="140" height="140" fill="#0a0"/></switch>')
case(T, "switch-required-extensions", '<switch><g requiredExtensions="http://example.org/unknown"><rect x="0" y="0" width="200" height="200" fill="#f00"/></g>'
     '<circle cx="100" cy="100" r="70" fill="#0a0"/></switch>')
case(T, "switch-foreign-object", '<switch><foreignObject width="200" height="200" requiredExtensions="http://www.w3.org/1999/xhtml">'
     '<p xmlns="http://www.w3.org/1999/xhtml">Text</p></foreignObject><circle cx="100" cy="100" r="70" fill="#0a0"/></switch>')
case(T, "display-none", '<rect x="0" y="0" width="200" height="200" fill="#f00" display="none"/><circle cx="100" cy="100" r="60" fill="#0a0"/>')
case(T, "display-none-group", '<g display="none"><rect x="0" y="0" width="200" height="200" fill="#f00"/></g><circle cx="100" cy="100" r="60" fill="#0a0"/>')
case(T, "display-none-style", '<g style="display:none"><rect x="0" y="0" width="200" height="200" fill="#f00"/></g><circle cx="100" cy="100" r="60" fill="#0a0"/>')
case(T, "display-inline-child-of-none", '<g display="none"><rect x="0" y="0" width="200" height="200" fill="#f00" display="inline"/></g><circle cx="100" cy="100" r="60" fill="#0a0"/>')
case(T, "visibility-hidden", '<rect x="0" y="0" width="200" height="200" fill="#f00" visibility="hidden"/><circle cx="100" cy="100" r="60" fill="#0a0"/>')
case(T, "visibility-visible-child", '<g visibility="hidden"><rect x="0" y="0" width="200" height="200" fill="#f00"/>'
     '<circle cx="100" cy="100" r="60" fill="#0a0" visibility="visible"/></g>')
case(T, "style-attribute", '<rect x="20" y="20" width="160" height="160" style="fill:#36c; stroke:#fc0; stroke-width:12"/>')
case(T, "style-attribute-beats-presentation", '<rect x="20" y="20" width="160" height="160" fill="#f00" style="fill:#0a0"/>')


def css(name, sheet, body):
    case(T, f"css-{name}", f'<style>{sheet}</style>{body}')


css("type-selector", "rect { fill: #36c; }", '<rect x="20" y="20" width="160" height="160"/>')
css("class-selector", ".a { fill: #c33; } .b { fill: #36c; }", '<rect class="a" x="20" y="20" width="70" height="160"/><rect class="b" x="110" y="20" width="70" height="160"/>')
css("id-selector", "#x { fill: #0a0; }", '<circle id="x" cx="100" cy="100" r="70"/>')
css("multiple-classes", ".a { fill: #c33; } .a.b { fill: #0a0; }", '<rect class="a" x="20" y="20" width="70" height="160"/><rect class="a b" x="110" y="20" width="70" height="160"/>')
css("weight-id-class", "#x { fill: #0a0; } .a { fill: #f00; } rect { fill: #00f; }", '<rect id="x" class="a" x="20" y="20" width="160" height="160"/>')
css("weight-order", ".a { fill: #f00; } .b { fill: #0a0; }", '<rect class="a b" x="20" y="20" width="160" height="160"/>')
css("beats-presentation", "rect { fill: #0a0; }", '<rect x="20" y="20" width="160" height="160" fill="#f00"/>')
css("style-attribute-wins", "#x { fill: #f00; }", '<rect id="x" x="20" y="20" width="160" height="160" style="fill:#0a0"/>')
css("important", ".a { fill: #0a0 !important; }", '<rect class="a" x="20" y="20" width="160" height="160" style="fill:#f00"/>')
css("descendant", "g rect { fill: #0a0; } rect { fill: #f00; }", '<g><g><rect x="20" y="20" width="160" height="160"/></g></g>')
css("child", "g > rect { fill: #0a0; } rect { fill: #36c; }", '<g><rect x="20" y="20" width="70" height="160"/><a><rect x="110" y="20" width="70" height="160"/></a></g>')
css("grouping", "circle, .r { fill: #c3c; }", '<circle cx="60" cy="100" r="40"/><rect class="r" x="110" y="60" width="80" height="80"/>')
css("universal", "* { fill: #c60; }", '<circle cx="100" cy="100" r="70"/>')
css("attribute-selector", '[data-k="on"] { fill: #0a0; } rect { fill: #36c; }', '<rect data-k="on" x="20" y="20" width="70" height="160"/><rect data-k="off" x="110" y="20" width="70" height="160"/>')
css("first-child", "rect:first-child { fill: #c33; } rect { fill: #36c; }", '<g><rect x="20" y="20" width="70" height="160"/><rect x="110" y="20" width="70" height="160"/></g>')
css("adjacent-sibling", "rect + circle { fill: #0a0; } circle { fill: #f00; }", '<rect x="20" y="20" width="60" height="60" fill="#36c"/><circle cx="130" cy="130" r="50"/>')
css("general-sibling", "rect ~ circle { fill: #0a0; } circle { fill: #f00; }", '<rect x="20" y="20" width="60" height="60" fill="#36c"/><g/><circle cx="130" cy="130" r="50"/>')
css("not-pseudo", "rect:not(.x) { fill: #0a0; } rect { fill: #f00; }", '<rect x="20" y="20" width="160" height="160"/>')
css("nth-child", "rect:nth-child(2n) { fill: #0a0; } rect { fill: #36c; }", ''.join(
    f'<rect x="{20 + 40 * i}" y="40" width="30" height="120"/>' for i in range(4)))
css("attribute-prefix", '[id^="pre"] { fill: #c3c; } rect { fill: #36c; }', '<rect id="prefix-a" x="20" y="20" width="70" height="160"/><rect id="other" x="110" y="20" width="70" height="160"/>')
css("important-beats-important-order", ".a { fill: #f00 !important; } .b { fill: #0a0 !important; }", '<rect class="a b" x="20" y="20" width="160" height="160"/>')
css("case-insensitive-property", ".a { FILL: #0a0; }", '<rect class="a" x="20" y="20" width="160" height="160" fill="#f00"/>')
# CSS's property names are case-insensitive; librsvg 2.54 (and Inkscape) take FILL for no property.
expected(T, "css-case-insensitive-property", '<rect x="20" y="20" width="160" height="160" fill="#0a0"/>')
css("invalid-declaration-skipped", ".a { fill: #0a0; stroke: notacolour; stroke-width: 10 }", '<rect class="a" x="20" y="20" width="160" height="160" stroke="#036"/>')
css("cdata", "<![CDATA[ .a { fill: #c33; stroke: #036; stroke-width: 10 } ]]>", '<circle class="a" cx="100" cy="100" r="60"/>')
css("comments", "/* a */ .a { /* b */ fill: #3a3; } /* .a { fill: red } */", '<circle class="a" cx="100" cy="100" r="60"/>')
css("inherited-from-group", ".g { fill: #c33; stroke: #036; stroke-width: 8 }", '<g class="g"><rect x="20" y="20" width="70" height="160"/><circle cx="140" cy="100" r="40"/></g>')
css("stroke-properties", ".s { fill: none; stroke: #036; stroke-width: 24; stroke-linejoin: round; stroke-linecap: round; stroke-dasharray: 30 20 }",
    '<path class="s" d="M 30 160 L 100 40 L 170 160"/>')
css("opacity-property", ".o { opacity: 0.4 }", '<rect x="20" y="20" width="110" height="110" fill="#00f"/><rect class="o" x="70" y="70" width="110" height="110" fill="#f00"/>')
css("display-none", ".hide { display: none }", '<rect class="hide" x="0" y="0" width="200" height="200" fill="#f00"/><circle cx="100" cy="100" r="60" fill="#0a0"/>')
css("gradient-reference", ".g { fill: url(#lg) }", f'<defs><linearGradient id="lg">{STOPS}</linearGradient></defs><rect class="g" x="20" y="20" width="160" height="160"/>')
css("two-sheets", ".a { fill: #f00 }", '<style>.a { fill: #0a0 }</style><rect class="a" x="20" y="20" width="160" height="160"/>')
css("in-defs", "", '<defs><style>.a { fill: #0a0 }</style></defs><rect class="a" x="20" y="20" width="160" height="160"/>')
css("media-print-ignored", "@media print { .a { fill: #f00 } } .a { fill: #0a0 }", '<rect class="a" x="20" y="20" width="160" height="160"/>')
css("use-instance", ".u { fill: #36c }", '<defs><circle id="c" r="40"/></defs><use class="u" xlink:href="#c" x="100" y="100"/>')
css("inkscape-style", "", '<rect x="20" y="20" width="160" height="160" style="opacity:1;fill:#36c;fill-opacity:0.8;stroke:#000000;stroke-width:6;'
    'stroke-linecap:butt;stroke-linejoin:miter;stroke-miterlimit:4;stroke-dasharray:none;stroke-opacity:1"/>')

INK_HEAD = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
            ' xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"'
            ' xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"'
            ' width="52.916666mm" height="52.916666mm" viewBox="0 0 52.916667 52.916667">\n')
case(T, "root-size-mm", '<rect x="5" y="5" width="30" height="20" fill="#36c"/><circle cx="35" cy="35" r="12" fill="#c33"/>', head=INK_HEAD)
case(T, "root-no-viewbox", '<rect x="20" y="20" width="100" height="60" fill="#36c"/><circle cx="130" cy="130" r="50" fill="#c33"/>',
     head='<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">\n')
case(T, "root-viewbox-only", '<rect x="2" y="2" width="10" height="6" fill="#36c"/><circle cx="13" cy="13" r="5" fill="#c33"/>',
     head='<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20" width="200">\n')
case(T, "inkscape-layers", '<sodipodi:namedview id="nv" pagecolor="#ffffff" inkscape:document-units="mm"/>'
     '<g inkscape:groupmode="layer" inkscape:label="Back" id="layer1"><rect x="5" y="5" width="40" height="40" fill="#fc0"/></g>'
     '<g inkscape:groupmode="layer" inkscape:label="Front" id="layer2" transform="translate(10 10)"><circle cx="25" cy="25" r="12" fill="#c33"/></g>',
     head=INK_HEAD)
case(T, "inkscape-hidden-layer", '<g inkscape:groupmode="layer" inkscape:label="Hidden" style="display:none"><rect x="0" y="0" width="53" height="53" fill="#f00"/></g>'
     '<g inkscape:groupmode="layer" inkscape:label="Shown"><circle cx="26" cy="26" r="15" fill="#0a0"/></g>', head=INK_HEAD)
case(T, "inkscape-symbol-library", '<defs><symbol id="arrow" style="fill:none;stroke:#036;stroke-width:2" viewBox="0 0 20 20">'
     '<path d="M 2 10 H 16 M 11 5 L 16 10 L 11 15"/></symbol></defs>'
     '<use xlink:href="#arrow" x="20" y="20" width="160" height="160" style="stroke:#c33"/>')
case(M, "blend-mode-multiply", '<rect x="20" y="20" width="110" height="110" fill="#0cf"/>'
     '<rect x="70" y="70" width="110" height="110" fill="#fc0" style="mix-blend-mode:multiply"/>')
case(M, "blend-mode-screen-group", '<rect x="20" y="20" width="110" height="110" fill="#c03"/>'
     '<g style="mix-blend-mode:screen"><rect x="70" y="70" width="110" height="110" fill="#06c"/></g>')

# Masks, clips and filters on groups that are scaled, rotated or skewed: their regions, blur
# radii and offsets are in the group's own user space, so they grow and turn with it.
PAIR = '<rect x="0" y="0" width="60" height="60" fill="#36c"/><rect x="0" y="0" width="30" height="30" fill="#c33"/>'
MOVES = (("scaled", "translate(10 10) scale(3)"), ("rotated", "translate(100 15) rotate(40)"),
         ("skewed", "translate(30 20) skewX(20) scale(2)"))
for how, t in MOVES:
    case(M, f"mask-on-{how}-group", '<defs><mask id="m"><circle cx="30" cy="30" r="24" fill="#fff"/></mask></defs>'
         f'<g transform="{t}" mask="url(#m)">{PAIR}</g>')
    case(M, f"clip-bbox-on-{how}-group", '<defs><clipPath id="c" clipPathUnits="objectBoundingBox"><circle cx="0.5" cy="0.5" r="0.4"/></clipPath></defs>'
         f'<g transform="{t}" clip-path="url(#c)">{PAIR}</g>')
case(M, "mask-user-space-on-scaled-group", '<defs><mask id="m" maskUnits="userSpaceOnUse" x="10" y="10" width="40" height="40">'
     '<rect x="0" y="0" width="60" height="60" fill="#fff"/></mask></defs>'
     f'<g transform="translate(10 10) scale(3)" mask="url(#m)">{PAIR}</g>')
case(M, "mask-bbox-content-on-scaled-shape", '<defs><mask id="m" maskContentUnits="objectBoundingBox"><circle cx="0.5" cy="0.5" r="0.5" fill="#fff"/></mask></defs>'
     '<rect x="5" y="10" width="50" height="30" fill="#c33" mask="url(#m)" transform="scale(3)"/>')
case(M, "mask-in-scaled-parent", '<defs><mask id="m"><circle cx="30" cy="30" r="24" fill="#fff"/></mask></defs>'
     f'<g transform="translate(10 10) scale(3)"><g mask="url(#m)">{PAIR}</g></g>')

# mix-blend-mode over a backdrop of two colours, one case per separable mode, and isolation.
BACKDROP = '<rect x="10" y="10" width="110" height="180" fill="#0cf"/><rect x="120" y="10" width="70" height="180" fill="#f60"/>'
for mode in ("multiply", "screen", "overlay", "darken", "lighten", "color-dodge", "color-burn",
             "hard-light", "soft-light", "difference", "exclusion"):
    case(M, f"blend-{mode}", BACKDROP + f'<circle cx="110" cy="100" r="70" fill="#c3c" style="mix-blend-mode:{mode}"/>'
         f'<rect x="40" y="140" width="140" height="40" fill="#888" style="mix-blend-mode:{mode}"/>')
case(M, "blend-mode-with-opacity", BACKDROP + '<circle cx="110" cy="100" r="70" fill="#c3c" opacity="0.6" style="mix-blend-mode:multiply"/>')
case(M, "blend-mode-group-members", BACKDROP + '<g style="mix-blend-mode:difference"><circle cx="80" cy="100" r="50" fill="#fc0"/>'
     '<circle cx="130" cy="100" r="50" fill="#fc0"/></g>')
case(M, "blend-isolated-group", BACKDROP + '<g style="isolation:isolate"><rect x="30" y="40" width="140" height="120" fill="#ff0"/>'
     '<circle cx="100" cy="100" r="50" fill="#c3c" style="mix-blend-mode:multiply"/></g>'
     '<g><circle cx="100" cy="160" r="25" fill="#c3c" style="mix-blend-mode:multiply"/></g>')
case(M, "blend-mode-in-transformed-group", BACKDROP + '<g transform="translate(100 100) rotate(30)">'
     '<rect x="-60" y="-40" width="120" height="80" fill="#c3c" style="mix-blend-mode:screen"/></g>')

# --- text ------------------------------------------------------------------------------------

X = "text"
FONT = 'font-family="DejaVu Sans" font-size="40"'
case(X, "text-basic", f'<text x="20" y="110" {FONT} fill="#036">Easel</text>')
for anchor in ("start", "middle", "end"):
    case(X, f"text-anchor-{anchor}", f'<line x1="100" y1="0" x2="100" y2="200" stroke="#ccc" stroke-width="2"/>'
         f'<text x="100" y="110" {FONT} text-anchor="{anchor}" fill="#036">Ab</text>')
case(X, "text-size", '<text x="10" y="60" font-family="DejaVu Sans" font-size="20">small</text><text x="10" y="160" font-family="DejaVu Sans" font-size="70">big</text>')
case(X, "text-bold", f'<text x="20" y="110" {FONT} font-weight="bold" fill="#036">Bold</text>')
case(X, "text-italic", f'<text x="20" y="110" {FONT} font-style="italic" fill="#036">Slant</text>')
case(X, "text-serif", '<text x="20" y="110" font-family="DejaVu Serif" font-size="40" fill="#036">Serif</text>')
case(X, "text-monospace", '<text x="20" y="110" font-family="monospace" font-size="36" fill="#036">mono</text>')
case(X, "text-generic-sans", '<text x="20" y="110" font-family="sans-serif" font-size="40" fill="#036">Sans</text>')
case(X, "text-family-fallback", '<text x="20" y="110" font-family="No Such Font, DejaVu Serif" font-size="40" fill="#036">List</text>')
case(X, "text-unknown-family", '<text x="20" y="110" font-family="No Such Font" font-size="40" fill="#036">Any</text>')
case(X, "text-stroke", f'<text x="15" y="120" font-family="DejaVu Sans" font-size="64" font-weight="bold" fill="#fc0" stroke="#036" stroke-width="3">Hi!</text>')
case(X, "text-tspan-fill", f'<text x="20" y="110" {FONT} fill="#036">Ea<tspan fill="#c33">se</tspan>l</text>')
case(X, "text-tspan-position", f'<text x="20" y="60" {FONT} fill="#036">one<tspan x="20" y="110">two</tspan><tspan x="20" y="160">three</tspan></text>')
case(X, "text-tspan-dx-dy", f'<text x="20" y="80" {FONT} fill="#036">a<tspan dx="20" dy="30">b</tspan><tspan dy="30">c</tspan></text>')
case(X, "text-transform", f'<text x="0" y="0" {FONT} fill="#036" transform="translate(40 40) rotate(30)">Turn</text>')
case(X, "text-css-font", '<style>.t { font: bold 36px "DejaVu Serif"; fill: #639 }</style><text class="t" x="20" y="110">Style</text>')
case(X, "text-gradient-fill", f'<defs><linearGradient id="g">{STOPS3}</linearGradient></defs>'
     '<text x="10" y="130" font-family="DejaVu Sans" font-size="80" font-weight="bold" fill="url(#g)">Gr</text>')
case(X, "text-opacity", f'<rect x="10" y="60" width="180" height="60" fill="#fc0"/><text x="20" y="110" {FONT} fill="#036" fill-opacity="0.5">Half</text>')
case(X, "text-letter-spacing", f'<text x="10" y="110" {FONT} letter-spacing="8" fill="#036">space</text>')
case(X, "text-xml-space", f'<text x="20" y="110" {FONT} fill="#036">  a   b  </text>')
case(X, "text-underline", f'<text x="20" y="110" {FONT} fill="#036" text-decoration="underline">Under</text>')
case(X, "text-line-through", f'<text x="20" y="110" {FONT} fill="#036" style="text-decoration:line-through">Strike</text>')
case(X, "text-size-units", '<text x="10" y="60" font-family="DejaVu Sans" font-size="24pt" fill="#036">pt</text>'
     '<text x="10" y="150" font-family="DejaVu Sans" style="font-size:0.5in" fill="#c33">inch</text>')
case(X, "text-tspan-anchor", '<line x1="100" y1="0" x2="100" y2="200" stroke="#ccc" stroke-width="2"/>'
     f'<text {FONT} fill="#036"><tspan x="100" y="70" text-anchor="middle">mid</tspan><tspan x="100" y="140" text-anchor="end">end</tspan></text>')
case(X, "text-baseline-shift", f'<text x="20" y="120" {FONT} fill="#036">x<tspan baseline-shift="super" font-size="24">2</tspan>+y</text>')
case(X, "text-inkscape-style", '<text xml:space="preserve" style="font-style:normal;font-weight:normal;font-size:37.3333px;'
     'line-height:1.25;font-family:sans-serif;letter-spacing:0px;word-spacing:0px;fill:#036;fill-opacity:1;stroke:none" x="20" y="110">'
     '<tspan sodipodi:role="line" x="20" y="110" style="font-size:37.3333px">Inkscape</tspan></text>',
     head=HEAD.format(w=200, h=200, vb="0 0 200 200")[:-2] + ' xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd">\n')
case(X, "text-in-use", f'<defs><text id="t" {FONT} fill="#036">Use</text></defs><use xlink:href="#t" x="20" y="70"/><use xlink:href="#t" x="60" y="160"/>')
# Glyph positions as a shaping engine places them: kerned pairs, and a long line whose small
# errors would add up.
case(X, "text-kerning", f'<text x="10" y="80" {FONT} fill="#036">AVATAR</text>'
     '<text x="10" y="160" font-family="DejaVu Serif" font-size="40" fill="#036">Toyota</text>')
case(X, "text-positions-line", '<text x="4" y="60" font-family="DejaVu Sans" font-size="13" fill="#036">Wavy AVATAR To Yo, Tokyo.</text>'
     '<text x="4" y="120" font-family="DejaVu Serif" font-size="13" fill="#036">LT. Wavy Toasty, AV We Yo.</text>')
# librsvg 2.54 sets a dx list's glyphs as one run; Inkscape draws the reference.
case(X, "text-dx-list", f'{INKSCAPE_REFERENCE}<text x="10" y="110" {FONT} dx="0 10 20 30" fill="#036">abcd</text>')
case(X, "text-size-em-percent", '<g font-family="DejaVu Sans" font-size="20" fill="#036"><text x="10" y="80" font-size="2em">em</text>'
     '<text x="10" y="170" style="font-size:250%">pct</text></g>')
case(X, "text-size-ex", '<g font-family="DejaVu Sans" font-size="30" fill="#036"><text x="10" y="120" font-size="4ex">ex</text></g>')
case(X, "text-weight-numeric", '<g font-family="DejaVu Sans" font-size="36" fill="#036"><text x="10" y="50" font-weight="300">w300</text>'
     '<text x="10" y="110" font-weight="600">w600</text><text x="10" y="170" font-weight="900">w900</text></g>')
case(X, "text-weight-relative", '<g font-family="DejaVu Sans" font-size="36" fill="#036"><g font-weight="bold"><text x="10" y="70" font-weight="lighter">lighter</text></g>'
     '<text x="10" y="150">so <tspan font-weight="bolder">bold</tspan></text></g>')
# librsvg 2.54 leaves word-spacing out; Inkscape draws the reference.
case(X, "text-word-spacing", f'{INKSCAPE_REFERENCE}<text x="10" y="110" {FONT} word-spacing="25" fill="#036">a b c</text>')
case(X, "text-letter-spacing-em", '<text x="10" y="110" font-family="DejaVu Sans" font-size="30" letter-spacing="0.3em" fill="#036">AVAT</text>')
case(X, "text-xml-space-preserve", f'<text x="10" y="110" {FONT} xml:space="preserve" fill="#036">  a   b  </text>')
case(X, "text-xml-space-tspan", f'<text x="10" y="110" {FONT} fill="#036">a<tspan xml:space="preserve">    </tspan>b</text>')
case(X, "text-newline-default", f'<text x="10" y="110" {FONT} fill="#036">AV&#10;AT\nWA</text>')

# --- images -----------------------------------------------------------------------------------

I = "images"
assets = os.path.join(CASES, "images", "assets")


def data_uri(file, mime):
    with open(os.path.join(assets, file), "rb") as f:
        return f"data:{mime};base64,{base64.b64encode(f.read()).decode()}"


PNG = data_uri("checker.png", "image/png")
JPG = data_uri("photo.jpg", "image/jpeg")
case(I, "png-embedded", f'<image x="20" y="20" width="160" height="160" xlink:href="{PNG}"/>')
case(I, "jpeg-embedded", f'<image x="10" y="40" width="180" height="120" xlink:href="{JPG}"/>')
case(I, "png-linked", '<image x="20" y="20" width="160" height="160" xlink:href="assets/checker.png"/>')
case(I, "jpeg-linked", '<image x="10" y="40" width="180" height="120" href="assets/photo.jpg"/>')
case(I, "fit-meet", f'<rect x="20" y="20" width="160" height="160" fill="#eee"/><image x="20" y="20" width="160" height="160" xlink:href="{JPG}"/>')
case(I, "fit-none", f'<image x="20" y="20" width="160" height="160" preserveAspectRatio="none" xlink:href="{JPG}"/>')
case(I, "fit-xmin-ymax", f'<rect x="20" y="20" width="160" height="160" fill="#eee"/><image x="20" y="20" width="160" height="160" preserveAspectRatio="xMinYMax meet" xlink:href="{JPG}"/>')
case(I, "fit-slice", f'<image x="20" y="20" width="160" height="160" preserveAspectRatio="xMidYMid slice" xlink:href="{JPG}"/>')
case(I, "opacity", f'<rect x="0" y="80" width="200" height="40" fill="#000"/><image x="20" y="20" width="160" height="160" opacity="0.5" xlink:href="{PNG}"/>')
case(I, "transform", f'<image x="-60" y="-40" width="120" height="80" transform="translate(100 100) rotate(30)" xlink:href="{JPG}"/>')
case(I, "clipped", f'<defs><clipPath id="c"><circle cx="100" cy="100" r="75"/></clipPath></defs><image x="10" y="40" width="180" height="120" clip-path="url(#c)" xlink:href="{JPG}"/>')
case(I, "no-size", f'<image x="20" y="20" xlink:href="{PNG}" transform="scale(2)"/>')
case(I, "rendering-pixelated", f'<image x="20" y="20" width="160" height="160" style="image-rendering:pixelated" xlink:href="{PNG}"/>')
case(I, "in-pattern", f'<defs><pattern id="p" patternUnits="userSpaceOnUse" width="50" height="50"><image width="40" height="40" xlink:href="{PNG}"/></pattern></defs>'
     '<circle cx="100" cy="100" r="80" fill="url(#p)"/>')
case(I, "svg-linked", '<image x="20" y="20" width="160" height="160" xlink:href="assets/shape.svg"/>')
case(I, "linked-missing", '<image x="20" y="20" width="160" height="160" xlink:href="assets/does-not-exist.png"/><circle cx="100" cy="100" r="30" fill="#0a0"/>')

# --- filters ----------------------------------------------------------------------------------

F = "filters"


def filt(name, fdef, body=None, attrs=""):
    body = body or '<rect x="50" y="50" width="100" height="100" fill="#36c" filter="url(#f)"/>'
    case(F, name, f'<defs><filter id="f"{attrs}>{fdef}</filter></defs>{body}')


filt("blur-small", '<feGaussianBlur stdDeviation="2"/>')
filt("blur-large", '<feGaussianBlur stdDeviation="10"/>')
filt("blur-xy", '<feGaussianBlur stdDeviation="12 2"/>')
filt("blur-region", '<feGaussianBlur stdDeviation="10"/>', attrs=' x="0" y="0" width="1" height="1"')
filt("blur-user-region", '<feGaussianBlur stdDeviation="8"/>', attrs=' filterUnits="userSpaceOnUse" x="0" y="0" width="200" height="200"')
filt("blur-on-group", '<feGaussianBlur stdDeviation="5"/>', '<g filter="url(#f)"><circle cx="70" cy="70" r="40" fill="#c33"/><rect x="90" y="90" width="80" height="80" fill="#36c"/></g>')
filt("offset", '<feOffset dx="20" dy="30"/>')
filt("flood", '<feFlood flood-color="#fc0" flood-opacity="0.7"/>')
filt("flood-composite-in", '<feFlood flood-color="#c33"/><feComposite in2="SourceAlpha" operator="in"/>',
     '<circle cx="100" cy="100" r="60" fill="#36c" filter="url(#f)"/>')
filt("drop-shadow-classic", '<feGaussianBlur in="SourceAlpha" stdDeviation="4"/><feOffset dx="10" dy="10" result="o"/>'
     '<feMerge><feMergeNode in="o"/><feMergeNode in="SourceGraphic"/></feMerge>')
filt("drop-shadow-coloured", '<feGaussianBlur in="SourceAlpha" stdDeviation="5" result="b"/><feOffset in="b" dx="8" dy="12" result="o"/>'
     '<feFlood flood-color="#c33" flood-opacity="0.6"/><feComposite in2="o" operator="in"/>'
     '<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>')
filt("color-matrix-saturate", '<feColorMatrix type="saturate" values="0.2"/>', '<g filter="url(#f)">' + BG + '</g>')
filt("color-matrix-hue-rotate", '<feColorMatrix type="hueRotate" values="120"/>', '<g filter="url(#f)">' + BG + '</g>')
filt("color-matrix-luminance-to-alpha", '<feColorMatrix type="luminanceToAlpha"/>', '<g filter="url(#f)">' + BG + '</g>')
filt("color-matrix-matrix", '<feColorMatrix type="matrix" values="0 0 1 0 0  1 0 0 0 0  0 1 0 0 0  0 0 0 1 0"/>', '<g filter="url(#f)">' + BG + '</g>')
filt("color-matrix-srgb", '<feColorMatrix type="saturate" values="0"/>', '<g filter="url(#f)">' + BG + '</g>', attrs=' color-interpolation-filters="sRGB"')
filt("inkscape-blur", '<feGaussianBlur stdDeviation="3.5" />', '<circle cx="100" cy="100" r="60" fill="#c33" filter="url(#f)"/>',
     attrs=' style="color-interpolation-filters:sRGB" x="-0.2" y="-0.2" width="1.4" height="1.4"')
filt("blend-multiply", '<feFlood flood-color="#0cf" result="f"/><feBlend in="SourceGraphic" in2="f" mode="multiply"/>',
     '<circle cx="100" cy="100" r="60" fill="#fc0" filter="url(#f)"/>')
filt("component-transfer", '<feComponentTransfer><feFuncR type="table" tableValues="1 0"/><feFuncG type="linear" slope="0.5" intercept="0.25"/>'
     '<feFuncB type="discrete" tableValues="0 1"/></feComponentTransfer>', '<g filter="url(#f)">' + BG + '</g>')
filt("on-image", '<feGaussianBlur stdDeviation="3"/>', f'<image x="20" y="20" width="160" height="160" filter="url(#f)" xlink:href="{PNG}"/>')
filt("composite-over-offset", '<feOffset dx="30" dy="30" result="o"/><feComposite in="SourceGraphic" in2="o" operator="over"/>')
for how, t in MOVES:
    filt(f"blur-on-{how}-group", '<feGaussianBlur stdDeviation="3"/>', f'<g transform="{t}" filter="url(#f)">{PAIR}</g>')
    filt(f"drop-shadow-on-{how}-group", '<feGaussianBlur in="SourceAlpha" stdDeviation="2"/><feOffset dx="6" dy="6" result="o"/>'
         '<feMerge><feMergeNode in="o"/><feMergeNode in="SourceGraphic"/></feMerge>', f'<g transform="{t}" filter="url(#f)">{PAIR}</g>')
filt("user-region-on-scaled-group", '<feFlood flood-color="#fc0"/><feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>',
     f'<g transform="translate(10 10) scale(3)" filter="url(#f)">{PAIR}</g>',
     attrs=' filterUnits="userSpaceOnUse" x="10" y="10" width="40" height="40"')
filt("primitive-units-bbox-on-scaled-group", '<feOffset dx="0.2" dy="0.1"/>', f'<g transform="translate(10 10) scale(2)" filter="url(#f)">{PAIR}</g>',
     attrs=' primitiveUnits="objectBoundingBox" x="-0.5" y="-0.5" width="2" height="2"')
filt("turbulence-under-art", '<feTurbulence type="fractalNoise" baseFrequency="0.05" numOctaves="2" seed="3" result="t"/>'
     '<feComposite in="t" in2="SourceAlpha" operator="in" result="n"/><feMerge><feMergeNode in="SourceGraphic"/><feMergeNode in="n"/></feMerge>',
     '<circle cx="100" cy="100" r="70" fill="#36c" filter="url(#f)"/>')
filt("turbulence-on-scaled-group", '<feTurbulence baseFrequency="0.1" numOctaves="1" seed="1" result="t"/>'
     '<feDisplacementMap in="SourceGraphic" in2="t" scale="6" xChannelSelector="R" yChannelSelector="G"/>',
     f'<g transform="translate(10 10) scale(3)" filter="url(#f)">{PAIR}</g>')
# feDropShadow, expected as the primitives it stands for.
SHADOW_AS_PRIMITIVES = ('<feGaussianBlur stdDeviation="4"/><feOffset dx="8" dy="10" result="o"/>'
                        '<feFlood flood-color="#c33" flood-opacity="0.7"/><feComposite in2="o" operator="in"/>'
                        '<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>')
for name, body in (("drop-shadow-primitive", None),
                   ("drop-shadow-primitive-on-scaled-group", f'<g transform="translate(10 10) scale(2)" filter="url(#f)">{PAIR}</g>')):
    filt(name, '<feDropShadow dx="8" dy="10" stdDeviation="4" flood-color="#c33" flood-opacity="0.7"/>', body)
    shown = body or '<rect x="50" y="50" width="100" height="100" fill="#36c" filter="url(#f)"/>'
    expected(F, name, f'<defs><filter id="f">{SHADOW_AS_PRIMITIVES}</filter></defs>{shown}')
filt("missing-filter", '', '<rect x="50" y="50" width="100" height="100" fill="#36c" filter="url(#nothing)"/>')


def main():
    written = 0
    for key, text in cases.items():
        path = os.path.join(CASES, key + ".svg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            written += 1
    print(f"{len(cases)} cases, {written} written", file=sys.stderr)


if __name__ == "__main__":
    main()
