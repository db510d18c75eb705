#!/usr/bin/env python3
"""The Inkscape extension (extensions/inkscape/) with the real easel.

ThroughInkscape runs it as a user's Inkscape 1.2 would, through Inkscape's own command line
under xvfb-run (Inkscape finds extension actions only with a display), with the extension in
the test's own $HOME/.config/inkscape/extensions. The sector is checked against a cone worked
out here from the diameters by similar triangles, not against Tessaly's geometry.

BadInput runs the scripts the way Inkscape starts them (inkex on Debian's Python, the
drawing as a file, the selection as --id) and checks that each kind of bad input gives a
message and no document, which is how Inkscape leaves the drawing unchanged.

Run by CTest with TESSALY_EASEL, TESSALY_EXTENSION_DIR and TESSALY_SAMPLES set; exits with 77
(skipped) when Inkscape is not installed.
"""

import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

INKEX_DIR = "/usr/share/inkscape/extensions"
HERE = os.path.dirname(os.path.abspath(__file__))
EXTENSION_DIR = os.environ.get("TESSALY_EXTENSION_DIR") or os.path.join(
    HERE, "..", "..", "..", "extensions", "inkscape"
)
SAMPLES = os.environ.get("TESSALY_SAMPLES") or os.path.join(HERE, "..", "..", "..", "samples")
EASEL = os.environ.get("TESSALY_EASEL", "")

PT_PER_MM = 72 / 25.4
# What the print shop checks: a twentieth of a point.
TOLERANCE_PT = 0.05
# Deadlines: Inkscape's start under Xvfb takes ~15 s on a loaded machine; a hang fails.
INKSCAPE_DEADLINE_S = 240
SCRIPT_DEADLINE_S = 180
LABEL = "org.quillmoor.tessaly.label"
RELEASE = "org.quillmoor.tessaly.release"

# Two rectangles sharing a label, so that choosing by label alone would bend both.
DRAWING = """<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    width="160mm" height="100mm" viewBox="0 0 160 100">
  <sodipodi:namedview inkscape:document-units="mm"/>
  <g inkscape:groupmode="layer" inkscape:label="Art" id="art">
    <rect id="logo" inkscape:label="Logo" x="10" y="10" width="100" height="30" fill="#e76f51"/>
    <rect id="other" inkscape:label="Logo" x="10" y="60" width="40" height="20" fill="#2a9d8f"/>
  </g>
</svg>
"""
MISSING_FONT = """<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="40mm"
    viewBox="0 0 100 40">
  <text id="words" x="5" y="20" font-family="Tessaly Missing Typeface" font-size="10">Cup</text>
</svg>
"""
# A photo linked by a relative name, as designers' drawings link them, and Inkscape's settings.
LINKED = """<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    width="100mm" height="40mm" viewBox="0 0 100 40">
  <sodipodi:namedview pagecolor="#ffeedd"/>
  <rect id="back" width="100" height="40" fill="#eeeeee"/>
  <image id="photo" x="10" y="10" width="40" height="20" xlink:href="photo.png"/>
</svg>
"""
# Far wider than the rim of an 80 mm cup: the label overlaps itself.
TOO_WIDE = """<svg xmlns="http://www.w3.org/2000/svg" width="600mm" height="40mm"
    viewBox="0 0 600 40">
  <rect id="band" width="600" height="40" fill="#264653"/>
</svg>
"""


def skip_without_inkscape():
    if shutil.which("inkscape", path="/usr/bin") is None or not os.path.isdir(INKEX_DIR):
        print("skipped: Inkscape (with its inkex in %s) is not installed" % INKEX_DIR)
        sys.exit(77)


skip_without_inkscape()
sys.path.insert(0, INKEX_DIR)
import inkex  # noqa: E402  (found only once Inkscape's folder is on the path)

EASEL_NS = "urn:quillmoor:easel"


def write(path, text, mode=0o644):
    with open(path, "w", encoding="utf-8") as stream:
        stream.write(text)
    os.chmod(path, mode)
    return path


def fake_easel(folder, body):
    """A stand-in easel: a shell script doing `body`."""
    return write(os.path.join(folder, "easel"), "#!/bin/sh\n" + body + "\n", 0o755)


def reference_sector(top_mm, bottom_mm, width_mm, height_mm):
    """The label of art `width_mm` x `height_mm` fitted to the top rim, in points: the cone's
    apex is where the side lines meet, so the radii are in the ratio of the diameters, and the
    art's width is the outer arc's length."""
    outer = height_mm * top_mm / (top_mm - bottom_mm)
    return {
        "outer": outer * PT_PER_MM,
        "inner": (outer - height_mm) * PT_PER_MM,
        "angle": width_mm / outer,
    }


def elements_with(root, attribute):
    return [e for e in root.iter() if isinstance(e.tag, str) and e.get(attribute) is not None]


def envelopes(root):
    return elements_with(root, "{%s}envelope" % EASEL_NS)


def box_pt(svg, element):
    """An element's bounding box in points, in the root's coordinates."""
    box = element.bounding_box(element.getparent().composed_transform())
    scale = svg.unittouu("1pt")
    return [box.left / scale, box.top / scale, box.right / scale, box.bottom / scale]


class ExtensionCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tessaly-inkscape-test-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def assertBoxNear(self, actual, expected):
        for a, e in zip(actual, expected):
            self.assertAlmostEqual(a, e, delta=TOLERANCE_PT, msg=f"{actual} != {expected}")

    def assertSector(self, svg_file, sector):
        """The cut line is the sector: its corners and arc ends lie on the two circles round
        one centre, and its box is the chord by the sector's height."""
        svg = inkex.load_svg(svg_file).getroot()
        cut = svg.getElementById("CutContour")
        self.assertIsNotNone(cut, "no cut line layer")
        path = next(iter(cut.descendants().filter(inkex.PathElement)))
        scale = svg.unittouu("1pt")
        points = [
            (p.x / scale, p.y / scale)
            for p in path.path.transform(path.composed_transform()).end_points
        ]
        half = sector["angle"] / 2
        left, top, right, bottom = box_pt(svg, path)
        self.assertAlmostEqual(right - left, 2 * sector["outer"] * math.sin(half), delta=TOLERANCE_PT)
        self.assertAlmostEqual(
            bottom - top, sector["outer"] - sector["inner"] * math.cos(half), delta=TOLERANCE_PT
        )
        cx = (left + right) / 2
        # A cup wider at the top has its apex below the label.
        cy = top + sector["outer"]
        radii = [math.hypot(x - cx, y - cy) for x, y in points]
        on_outer = [r for r in radii if abs(r - sector["outer"]) <= TOLERANCE_PT]
        on_inner = [r for r in radii if abs(r - sector["inner"]) <= TOLERANCE_PT]
        self.assertEqual(len(on_outer) + len(on_inner), len(radii), f"off the arcs: {radii}")
        self.assertGreaterEqual(len(on_outer), 2)
        self.assertGreaterEqual(len(on_inner), 2)


class ThroughInkscape(ExtensionCase):
    def setUp(self):
        super().setUp()
        self.home = self.path("home")
        extensions = os.path.join(self.home, ".config", "inkscape", "extensions")
        os.makedirs(extensions)
        os.symlink(os.path.abspath(EXTENSION_DIR), os.path.join(extensions, "tessaly"))
        self.messages = self.path("messages.txt")

    def preferences(self, **values):
        """The extension's settings as Inkscape keeps them, used by its .noprefs actions."""
        attributes = " ".join(f'{LABEL}.{k}="{v}"' for k, v in values.items())
        write(
            os.path.join(self.home, ".config", "inkscape", "preferences.xml"),
            '<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n'
            '<inkscape xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd" '
            'xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" version="1">\n'
            f'  <group id="extensions" {attributes} />\n</inkscape>\n',
        )

    def inkscape(self, drawing, actions, output, easel=EASEL, plain=True):
        """Runs Inkscape on `drawing`, exporting to `output` in the test's folder (plain SVG,
        or Inkscape's own, which keeps the labels a user's drawing has), and returns its path
        and the extension's messages."""
        output = self.path(output)
        if os.path.exists(self.messages):
            os.remove(self.messages)
        environment = dict(os.environ)
        environment.update(
            HOME=self.home,
            # Inkscape runs `python3` from PATH: Debian's, with inkex's modules.
            PATH="/usr/bin:" + environment.get("PATH", ""),
            TESSALY_EASEL=easel,
            TESSALY_MESSAGES=self.messages,
        )
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            environment.pop(name, None)
        actions += [f"export-filename:{output}"] + (["export-plain-svg"] if plain else [])
        actions += ["export-do"]
        # A session of its own, so that a deadline ends Xvfb and Inkscape too, not just
        # xvfb-run.
        with subprocess.Popen(
            ["xvfb-run", "-a", "inkscape", "--batch-process", "--actions=" + ";".join(actions),
             drawing],
            env=environment,
            cwd=self.folder,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            start_new_session=True,
        ) as inkscape:
            try:
                _, errors = inkscape.communicate(timeout=INKSCAPE_DEADLINE_S)
            except subprocess.TimeoutExpired:
                os.killpg(inkscape.pid, signal.SIGKILL)
                inkscape.communicate()
                self.fail(f"Inkscape did not finish within {INKSCAPE_DEADLINE_S} s")
        self.assertTrue(os.path.exists(output), errors.decode(errors="replace"))
        said = ""
        if os.path.exists(self.messages):
            with open(self.messages, encoding="utf-8") as stream:
                said = stream.read()
        return output, said

    def test_page_becomes_a_label_that_releases_again(self):
        self.preferences(top="80", bottom="60", unit="mm", cut_line="true")
        sample = os.path.join(SAMPLES, "cup.svg")
        bent, said = self.inkscape(sample, [f"{LABEL}.noprefs"], "bent.svg", plain=False)

        self.assertSector(bent, reference_sector(80, 60, 220, 70))
        self.assertIn("outer radius 280.00 mm", said)
        labels = envelopes(inkex.load_svg(bent).getroot())
        self.assertEqual(len(labels), 1)

        flat, _ = self.inkscape(
            bent, [f"select-by-id:{labels[0].get('id')}", f"{RELEASE}.noprefs"], "flat.svg"
        )
        svg = inkex.load_svg(flat).getroot()
        self.assertEqual(envelopes(svg), [])
        self.assertEqual(elements_with(svg, "{%s}points" % EASEL_NS), [], "a mesh was left")
        # Flat again, where the grown page has put it: only its size is known here.
        left, top, right, bottom = box_pt(svg, svg.getElementById("paper"))
        self.assertAlmostEqual(right - left, 220 * PT_PER_MM, delta=TOLERANCE_PT)
        self.assertAlmostEqual(bottom - top, 70 * PT_PER_MM, delta=TOLERANCE_PT)

    def test_selection_alone_is_bent_and_keeps_its_id(self):
        # Quiet, as while previewing: the dimensions would stop Inkscape at a dialog.
        self.preferences(top="8", bottom="6", unit="cm", cut_line="true", report="false")
        drawing = write(self.path("drawing.svg"), DRAWING)
        bent, said = self.inkscape(drawing, ["select-by-id:logo", f"{LABEL}.noprefs"],
                                   "bent.svg")
        self.assertEqual(said, "")

        self.assertSector(bent, reference_sector(80, 60, 100, 30))
        svg = inkex.load_svg(bent).getroot()
        (label,) = envelopes(svg)
        logo = svg.getElementById("logo")
        self.assertIsNotNone(logo)
        self.assertIn(label, logo.iterancestors())
        self.assertBoxNear(box_pt(svg, svg.getElementById("other")),
                           [10 * PT_PER_MM, 60 * PT_PER_MM, 50 * PT_PER_MM, 80 * PT_PER_MM])

    def test_failing_easel_leaves_the_drawing_as_it_was(self):
        self.preferences(top="80", bottom="60")
        drawing = write(self.path("drawing.svg"), DRAWING)
        easel = fake_easel(self.folder, 'echo "easel: the disk is full" >&2; exit 5')
        exported, said = self.inkscape(
            drawing, ["select-by-id:logo", f"{LABEL}.noprefs"], "same.svg", easel=easel
        )

        self.assertIn("the disk is full", said)
        svg = inkex.load_svg(exported).getroot()
        self.assertEqual(envelopes(svg), [])
        self.assertBoxNear(box_pt(svg, svg.getElementById("logo")),
                           [10 * PT_PER_MM, 10 * PT_PER_MM, 110 * PT_PER_MM, 40 * PT_PER_MM])


class ScriptCase(ExtensionCase):
    """Runs an extension's script as Inkscape starts it."""

    def script(self, name, arguments, drawing, environment=None, extension=EXTENSION_DIR):
        env = dict(os.environ)
        env.update(PYTHONPATH=INKEX_DIR, TESSALY_EASEL=EASEL)
        env.pop("TESSALY_MESSAGES", None)
        for key, value in (environment or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return subprocess.run(
            ["/usr/bin/python3", os.path.join(extension, name)] + arguments + [drawing],
            env=env,
            cwd=self.folder,
            capture_output=True,
            timeout=SCRIPT_DEADLINE_S,
            check=False,
        )



class BadInput(ScriptCase):
    def bent_drawing(self):
        drawing = write(self.path("drawing.svg"), DRAWING)
        done = self.script("tessaly_label.py", ["--id=logo"], drawing)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        bent = self.path("bent.svg")
        with open(bent, "wb") as stream:
            stream.write(done.stdout)
        return bent, envelopes(inkex.load_svg(bent).getroot())[0].get("id")

    def test_each_gives_a_message_and_no_document(self):
        drawing = write(self.path("drawing.svg"), DRAWING)
        bent, label = self.bent_drawing()
        lonely = self.path("lonely")
        shutil.copytree(EXTENSION_DIR, lonely)
        empty_path = self.path("empty-path")
        os.mkdir(empty_path)
        failing_dir = self.path("failing")
        crashing_dir = self.path("crashing")
        os.mkdir(failing_dir)
        os.mkdir(crashing_dir)
        failing = fake_easel(failing_dir, 'echo "easel: the disk is full" >&2; exit 5')
        crashing = fake_easel(crashing_dir, "kill -SEGV $$")
        font = write(self.path("font.svg"), MISSING_FONT)
        wide = write(self.path("wide.svg"), TOO_WIDE)
        label_script = "tessaly_label.py"
        # name, script, arguments, drawing, environment, extension folder, expected words
        cases = [
            ("no easel installed", label_script, ["--id=logo"], drawing,
             {"TESSALY_EASEL": None, "PATH": empty_path}, lonely, "not installed"),
            ("TESSALY_EASEL names nothing", label_script, ["--id=logo"], drawing,
             {"TESSALY_EASEL": self.path("nowhere/easel")}, EXTENSION_DIR, "not a program"),
            ("easel fails", label_script, ["--id=logo"], drawing,
             {"TESSALY_EASEL": failing}, EXTENSION_DIR, "the disk is full"),
            ("easel crashes", label_script, ["--id=logo"], drawing,
             {"TESSALY_EASEL": crashing}, EXTENSION_DIR, "stopped unexpectedly"),
            ("a font that is not installed", label_script, [], font, {}, EXTENSION_DIR,
             "Tessaly Missing Typeface"),
            ("an overlapping label refused", label_script, ["--top=80", "--strict=true"], wide,
             {}, EXTENSION_DIR, "overlaps"),
            ("an already bent label", label_script, [f"--id={label}"], bent, {}, EXTENSION_DIR,
             "Bend again"),
            ("release without a label", "tessaly_release.py", ["--id=logo"], drawing, {},
             EXTENSION_DIR, "Select a label"),
            ("a negative diameter", label_script, ["--top=-5"], drawing, {}, EXTENSION_DIR,
             "top diameter must be more than 0"),
            ("a diameter that is not a number", label_script, ["--bottom=nan"], drawing, {},
             EXTENSION_DIR, "bottom diameter is not a number"),
            ("a diameter of a kilometre", label_script, ["--top=1000000"], drawing, {},
             EXTENSION_DIR, "at most 100 m"),
            ("a negative bleed", label_script, ["--bleed=-1"], drawing, {}, EXTENSION_DIR,
             "bleed must be 0 or more"),
            ("a bleed of a metre", label_script, ["--bleed=1000"], drawing, {}, EXTENSION_DIR,
             "at most 100 mm"),
            ("a template replacing a drawing", "tessaly_template.py", ["--target=new"], drawing,
             {}, EXTENSION_DIR, "not empty"),
            ("a template without height", "tessaly_template.py", ["--height=0"], drawing, {},
             EXTENSION_DIR, "height must be more than 0"),
        ]
        for name, script, arguments, source, environment, extension, words in cases:
            with self.subTest(name):
                done = self.script(script, arguments, source, environment, extension)
                said = done.stderr.decode(errors="replace")
                self.assertNotEqual(done.returncode, 0, said)
                self.assertIn(words, said)
                self.assertNotIn("Traceback", said)
                self.assertEqual(done.stdout, b"", "a document was handed back")



class Template(ScriptCase):
    def test_drawn_into_the_drawing_fits_the_cup(self):
        drawing = write(self.path("drawing.svg"), DRAWING)
        done = self.script("tessaly_template.py", ["--top=8", "--bottom=6", "--height=9.5",
                                                   "--unit=cm"], drawing)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        self.assertIn("outer radius 38.21 cm (1083.12 pt)", done.stderr.decode())
        svg = inkex.load_svg(done.stdout).getroot()
        # As wide as the rim, as high as the side's slant.
        width = math.pi * 80 * PT_PER_MM
        slant = math.hypot(95, 10) * PT_PER_MM
        (trim,) = [e for e in svg.descendants() if e.get("inkscape:label") == "Trim"]
        self.assertBoxNear(box_pt(svg, trim), [0, 0, width, slant])
        scale = svg.unittouu("1pt")
        self.assertAlmostEqual(svg.viewbox_width / scale, width, delta=TOLERANCE_PT)
        self.assertAlmostEqual(svg.viewbox_height / scale, slant, delta=TOLERANCE_PT)
        self.assertBoxNear(box_pt(svg, svg.getElementById("logo")),
                           [10 * PT_PER_MM, 10 * PT_PER_MM, 110 * PT_PER_MM, 40 * PT_PER_MM])



class MockUp(ScriptCase):
    def test_picture_lies_beside_the_saved_drawing_and_needs_one(self):
        drawing = write(self.path("my cup.svg"), DRAWING)
        saved = self.script("tessaly_label.py", ["--mockup=true", "--report=false"], drawing,
                            {"DOCUMENT_PATH": drawing})
        self.assertEqual(saved.returncode, 0, saved.stderr.decode(errors="replace"))
        with open(self.path("my cup-on-the-cup.png"), "rb") as picture:
            self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n")

        # Inkscape says "" for a drawing never saved: the label is made, without a picture.
        unsaved = self.script("tessaly_label.py", ["--mockup=true", "--report=false"],
                              drawing, {"DOCUMENT_PATH": ""})
        self.assertEqual(unsaved.returncode, 0, unsaved.stderr.decode(errors="replace"))
        self.assertIn("has not been saved", unsaved.stderr.decode())
        self.assertEqual(len(envelopes(inkex.load_svg(unsaved.stdout).getroot())), 1)



class LinkedImage(ScriptCase):
    def test_keeps_its_link_beside_the_drawing_and_the_page_colour(self):
        os.mkdir(self.path("art"))
        shutil.copy(os.path.join(SAMPLES, "..", "packaging", "icons", "easel-16.png"),
                    self.path("art/photo.png"))
        drawing = write(self.path("art/linked.svg"), LINKED)
        done = self.script("tessaly_label.py", ["--report=false"], drawing,
                           {"DOCUMENT_PATH": drawing})
        said = done.stderr.decode(errors="replace")
        self.assertEqual(done.returncode, 0, said)
        self.assertNotIn("missing", said)
        self.assertNotIn("drawing.svg", said)
        svg = inkex.load_svg(done.stdout).getroot()
        links = {e.get("xlink:href") for e in svg.iter(inkex.addNS("image", "svg"))}
        self.assertIn("photo.png", links)
        self.assertEqual(svg.namedview.get("pagecolor"), "#ffeedd")


if __name__ == "__main__":
    unittest.main()
