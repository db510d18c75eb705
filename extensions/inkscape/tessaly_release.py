#!/usr/bin/env python3
"""Extensions > Tessaly > Release Label: gives the flat art back from the selected labels."""

import inkex

from tessaly_easel import EaselEffect, envelope_around


class ReleaseLabel(EaselEffect):
    def effect(self):
        labels = []
        for element in self.svg.selection.values():
            label = envelope_around(element)
            if label is not None and label not in labels:
                labels.append(label)
        if not labels:
            raise inkex.AbortExtension(
                "Select a label Tessaly has bent (or art holding one) to release it. "
                "Nothing was changed."
            )
        self.run_on_document(labels)

    def easel_arguments(self, folder, source, result):
        return ["--batch", source] + self.names.arguments() + ["--release", "--output", result]


if __name__ == "__main__":
    ReleaseLabel().run()
