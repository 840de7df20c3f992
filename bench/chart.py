"""Writes the benchmark's chart as plain SVG, with nothing to install: per
data set, the wall time of each tool to restore and to make the set's
compressed file (a log scale, since xz takes a hundred times golomb's), and
the compressed size as a share of the input."""

from xml.sax.saxutils import escape
import math

# One colour per tool, the same in every panel; tools without a figure in
# a panel (cat makes no file) leave their place empty.
COLOURS = {
    "golomb": "#1b6ca8",
    "golomb, generic kernel": "#6fa8dc",
    "golomb-decode/-encode": "#7a4fa3",
    "zstd": "#e0892b",
    "gzip": "#5a9e4b",
    "xz": "#b5452f",
    "cat": "#8c8c8c",
}

WIDTH = 1000
PANEL_HEIGHT = 260
LEFT = 100
RIGHT = 20
TOP = 80
GAP = 70


def _text(x, y, content, size=13, anchor="start", weight="normal", colour="#222"):
    return ('<text x="%.1f" y="%.1f" font-size="%d" text-anchor="%s" font-weight="%s" '
            'fill="%s">%s</text>' % (x, y, size, anchor, weight, colour, escape(content)))


def _panel(y0, title, unit, sets, values, log, tools):
    """Grouped bars: a group per set, a bar per tool of `tools`, its value
    above it. `values` maps (set, tool) to a number; the axis is
    logarithmic when `log`."""
    parts = [_text(LEFT, y0 - 12, title, 15, weight="bold")]
    shown = [v for v in values.values() if v and v > 0]
    if not shown:
        return parts
    if log:
        low = 10 ** math.floor(math.log10(min(shown)))
        high = 10 ** math.ceil(math.log10(max(shown)))
        ticks = [low * 10 ** i for i in range(int(round(math.log10(high / low))) + 1)]

        def height(v):
            return PANEL_HEIGHT * math.log10(v / low) / math.log10(high / low)
    else:
        high = max(shown) * 1.1
        step = 10 ** math.floor(math.log10(high))
        if high / step < 4:
            step /= 2
        ticks = [i * step for i in range(int(high / step) + 1)]

        def height(v):
            return PANEL_HEIGHT * v / high
    bottom = y0 + PANEL_HEIGHT
    for tick in ticks:
        y = bottom - height(tick) if tick > 0 or not log else bottom
        parts.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>' % (
            LEFT, WIDTH - RIGHT, y, y))
        label = ("{:,.0f}".format(tick) if tick >= 1 else "%g" % tick) + (
            " " + unit if tick == ticks[-1] else "")
        parts.append(_text(LEFT - 6, y + 4, label, 11, anchor="end", colour="#555"))
    group = (WIDTH - LEFT - RIGHT) / len(sets)
    bar = group * 0.8 / len(tools)
    for i, name in enumerate(sets):
        x0 = LEFT + i * group + group * 0.1
        for j, tool in enumerate(tools):
            value = values.get((name, tool))
            if not value:
                continue
            h = max(1.0, height(value))
            x = x0 + j * bar
            parts.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s">'
                         '<title>%s, %s: %s %s</title></rect>' % (
                             x, bottom - h, bar - 2, h, COLOURS[tool], escape(name),
                             escape(tool), "%.1f" % value, unit))
            parts.append(_text(x + (bar - 2) / 2, bottom - h - 3, "%.0f" % value, 9,
                               anchor="middle", colour="#444"))
        parts.append(_text(x0 + group * 0.4, bottom + 18, name, 13, anchor="middle"))
    parts.append('<line x1="%d" x2="%d" y1="%d" y2="%d" stroke="#888"/>' % (
        LEFT, WIDTH - RIGHT, bottom, bottom))
    return parts


def write_svg(path, machine, sets, decode_ms, encode_ms, size_share):
    """`decode_ms` and `encode_ms` map (set, tool) to wall milliseconds,
    `size_share` (set, tool) to the compressed size over the input's."""
    height = TOP + 3 * PANEL_HEIGHT + 3 * GAP + 10
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
             'viewBox="0 0 %d %d" font-family="sans-serif">' % (WIDTH, height, WIDTH, height),
             '<rect width="100%" height="100%" fill="white"/>',
             _text(LEFT, 26, "golomb beside zstd, gzip, xz and cat on four 64 MiB sets",
                   17, weight="bold"),
             _text(LEFT, 46, machine + ". golomb: one thread a core, up to four.", 12,
                   colour="#555")]
    x = LEFT
    for tool, colour in COLOURS.items():
        parts.append('<rect x="%d" y="56" width="12" height="12" fill="%s"/>' % (x, colour))
        parts.append(_text(x + 16, 67, tool, 12))
        x += 24 + 7 * len(tool)
    y = TOP + GAP - 30
    every = list(COLOURS)
    parts += _panel(y, "Restoring the file: wall time, less is better (log scale)", "ms",
                    sets, decode_ms, True, every)
    y += PANEL_HEIGHT + GAP
    parts += _panel(y, "Making the file: wall time, less is better (log scale)", "ms",
                    sets, encode_ms, True, every)
    y += PANEL_HEIGHT + GAP
    # golomb's three ways write the same bytes.
    parts += _panel(y, "Compressed size, share of the input: less is better", "%",
                    sets, {k: 100 * v for k, v in size_share.items()}, False,
                    ["golomb", "zstd", "gzip", "xz"])
    parts.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(parts) + "\n")
