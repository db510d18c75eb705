#!/usr/bin/env python3
"""Extensions > Tessaly > Make Cup Label...: bends the selection, or the page when nothing is
selected, into a cone label with Tessaly, through Easel's batch mode."""

import os

import inkex

from tessaly_easel import (
    EaselEffect,
    MM_PER_UNIT,
    envelope_around,
    length_text,
)

# More bleed than this is a slip of the keyboard, not a print shop's margin.
MAX_BLEED_MM = 100.0


class MakeCupLabel(EaselEffect):
    def add_arguments(self, pars):
        pars.add_argument("--tab", default="label")
        pars.add_argument("--top", type=float, default=80.0)
        pars.add_argument("--bottom", type=float, default=60.0)
        pars.add_argument("--unit", choices=sorted(MM_PER_UNIT), default="mm")
        pars.add_argument("--align", choices=["top", "middle", "bottom"], default="top")
        pars.add_argument("--cut_line", type=inkex.Boolean, default=False)
        pars.add_argument("--bleed", type=float, default=0.0)
        pars.add_argument("--strict", type=inkex.Boolean, default=False)
        pars.add_argument("--mockup", type=inkex.Boolean, default=False)
        pars.add_argument("--again", type=inkex.Boolean, default=False)
        pars.add_argument("--any_font", type=inkex.Boolean, default=False)
        pars.add_argument("--report", type=inkex.Boolean, default=True)

    def effect(self):
        o = self.options
        # Checked before anything runs, so that a slip gives a message and no work.
        self.top = length_text(o.top, o.unit, "top diameter")
        self.bottom = length_text(o.bottom, o.unit, "bottom diameter")
        self.bleed = length_text(o.bleed, o.unit, "bleed", MAX_BLEED_MM, zero_allowed=True)
        picked = list(self.svg.selection.values())
        if not o.again:
            for element in picked:
                if envelope_around(element) is not None:
                    raise inkex.AbortExtension(
                        "The selection holds a label Tessaly has already bent. Release it "
                        "first (Extensions > Tessaly > Release Label), or tick \"Bend again\" "
                        "to bend it once more. Nothing was changed."
                    )
        self.run_on_document(picked)

    def messages_shown(self, messages, folder):
        """Inkscape shows anything the script says in a dialog that waits for OK, after every
        run of a live preview too; without "Say the dimensions" only warnings are worth that."""
        shown = super().messages_shown(messages, folder)
        if self.options.report:
            return shown
        return [m for m in shown if m != "the label's sector:" and not m.startswith("  ")]

    def mockup_file(self):
        """Beside the drawing, named after it; None while it has never been saved."""
        path = self.document_path()
        if not path:
            return None
        stem = os.path.splitext(os.path.basename(path))[0]
        return os.path.join(os.path.dirname(path), stem + "-on-the-cup.png")

    def easel_arguments(self, folder, source, result):
        o = self.options
        arguments = ["--batch", source]
        arguments += self.names.arguments() if self.names.picked else ["--artboard"]
        arguments += ["--top", self.top, "--bottom", self.bottom, "--align", o.align]
        if o.cut_line:
            arguments.append("--cut-line")
        if o.bleed > 0:
            arguments += ["--bleed", self.bleed]
        if o.strict:
            arguments.append("--strict")
        if o.again:
            arguments.append("--again")
        if o.any_font:
            arguments.append("--any-font")
        if o.mockup:
            mockup = self.mockup_file()
            if mockup:
                arguments += ["--mockup", mockup]
            else:
                self.msg(
                    "The drawing has not been saved yet, so there is no folder to put the "
                    "picture on the cup in: save it, then make the label again."
                )
        return arguments + ["--output", result]


if __name__ == "__main__":
    MakeCupLabel().run()
