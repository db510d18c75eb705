#!/usr/bin/env python3
"""Extensions > Tessaly > New Cup Template...: the empty artboard a label job on the same cup
bends to fit exactly, drawn by `easel --template` into this drawing or as a new one."""

import inkex

from tessaly_easel import MM_PER_UNIT, EaselEffect, length_text

TEMPLATE_LAYER = "Cup Template"


def template_page(template):
    """The corner and size of the template's page in its user units: its first Inkscape page,
    else the whole document."""
    page = template.find(".//{%s}page" % inkex.NSS["inkscape"])
    if page is not None:
        return ((float(page.get("x", 0)), float(page.get("y", 0))), float(page.get("width")),
                float(page.get("height")))
    return ((0.0, 0.0), template.unittouu(template.get("width")),
            template.unittouu(template.get("height")))


class NewCupTemplate(EaselEffect):
    def add_arguments(self, pars):
        pars.add_argument("--tab", default="template")
        pars.add_argument("--top", type=float, default=80.0)
        pars.add_argument("--bottom", type=float, default=60.0)
        pars.add_argument("--height", type=float, default=95.0)
        pars.add_argument("--gap", type=float, default=0.0)
        pars.add_argument("--bleed", type=float, default=3.0)
        pars.add_argument("--unit", choices=sorted(MM_PER_UNIT), default="mm")
        pars.add_argument("--align", choices=["top", "middle", "bottom"], default="top")
        pars.add_argument("--target", choices=["drawing", "new"], default="drawing")

    def effect(self):
        o = self.options
        self.lengths = {
            "--top": length_text(o.top, o.unit, "top diameter"),
            "--bottom": length_text(o.bottom, o.unit, "bottom diameter"),
            "--height": length_text(o.height, o.unit, "height"),
        }
        if o.gap > 0:
            self.lengths["--gap"] = length_text(o.gap, o.unit, "gap")
        if o.bleed > 0:
            self.lengths["--bleed"] = length_text(o.bleed, o.unit, "bleed", 100.0)
        if o.target == "new" and self.has_art():
            raise inkex.AbortExtension(
                "This drawing is not empty, and a new template would replace it. Start from "
                "File > New, or choose to draw the template into this drawing. Nothing was "
                "changed."
            )
        template, messages = self.easel_result()
        if o.target == "new":
            self.document = template
            self.svg = template.getroot()
        else:
            self.draw_into_drawing(template.getroot())
        self.msg("\n".join(messages))

    def has_art(self):
        return any(
            isinstance(e, inkex.ShapeElement) and not isinstance(e, (inkex.Group, inkex.Defs))
            for e in self.svg.descendants()
            if not isinstance(e, inkex.SvgDocumentElement)
        )

    def draw_into_drawing(self, template):
        """The template's guides as a locked layer at the page's corner, and the page made
        the template's size, so that a label job on the page bends it to fit the cup."""
        # The template's page is its cup's rim by its side; its view box also takes in the
        # bleed guide, so that any viewer shows it.
        corner, width, height = template_page(template)
        points = template.unittouu("1pt")
        layer = self.svg.add(inkex.Layer.new(TEMPLATE_LAYER))
        layer.set("sodipodi:insensitive", "true")
        scale = self.svg.unittouu("1pt") / points
        x, y = self.svg.get_viewbox()[:2]
        layer.transform = (inkex.Transform(translate=(x, y)) @ inkex.Transform(scale=scale)
                           @ inkex.Transform(translate=(-corner[0], -corner[1])))
        for guide in template.descendants().filter(inkex.PathElement):
            if guide.get("id") in ("Trim", "Bleed"):
                layer.append(guide.copy())
        pages = self.svg.namedview.findall("inkscape:page")
        if len(pages) > 1:
            self.msg(f"The template's guides are in the layer \"{TEMPLATE_LAYER}\" on the "
                     "first page; this drawing has several pages, so none was resized.")
            return
        # The page keeps its user units: only its size in the world changes.
        size = (width * scale, height * scale)
        self.svg.set("width", f"{width / points:.6f}pt")
        self.svg.set("height", f"{height / points:.6f}pt")
        self.svg.set("viewBox", f"{x} {y} {size[0]:.6f} {size[1]:.6f}")
        for page in pages:
            page.set("x", str(x))
            page.set("y", str(y))
            page.set("width", f"{size[0]:.6f}")
            page.set("height", f"{size[1]:.6f}")

    def easel_arguments(self, folder, source, result):
        arguments = ["--template"]
        for option, value in self.lengths.items():
            arguments += [option, value]
        return arguments + ["--align", self.options.align, "--output", result]


if __name__ == "__main__":
    NewCupTemplate().run()
