"""Running Tessaly's Easel for the Inkscape extensions.

Each extension hands Inkscape's document to `easel --batch` in a private temporary folder
and hands Easel's result back. Easel is started with an argument list, never through a shell,
so nothing the user types can become a command. Any failure raises inkex.AbortExtension:
inkex then prints the message, exits with an error and writes no document, which is how
Inkscape knows to leave the drawing as it was.
"""

import math
import os
import re
import shutil
import subprocess
import tempfile
import uuid

import inkex
import inkex.base

EASEL_NS = "urn:quillmoor:easel"
LABEL_KEY = inkex.addNS("label", "inkscape")
# Long enough for a large drawing with pictures and a mock-up; a hung Easel must not hang
# Inkscape for good.
EASEL_TIMEOUT_S = 120
# Installed, the extension lives in <prefix>/share/inkscape/extensions/tessaly and Easel in
# <prefix>/lib/tessaly/easel (packaging/CMakeLists.txt).
INSTALLED_EASEL = os.path.join("..", "..", "..", "..", "lib", "tessaly", "easel", "easel")
# The most a diameter may be: what Tessaly itself accepts.
MAX_DIAMETER_MM = 100000.0
MM_PER_UNIT = {"mm": 1.0, "cm": 10.0, "in": 25.4, "pt": 25.4 / 72.0}


def find_easel():
    """The easel program to run: $TESSALY_EASEL, else the one installed with this extension,
    else `easel` on PATH."""
    named = os.environ.get("TESSALY_EASEL")
    if named:
        if os.path.isfile(named) and os.access(named, os.X_OK):
            return named
        raise inkex.AbortExtension(
            f"TESSALY_EASEL names {named}, which is not a program that can be run. "
            "Point it at Tessaly's easel, or unset it to use the installed one. Nothing was "
            "changed."
        )
    here = os.path.dirname(os.path.realpath(__file__))
    installed = os.path.normpath(os.path.join(here, INSTALLED_EASEL))
    if os.path.isfile(installed) and os.access(installed, os.X_OK):
        return installed
    found = shutil.which("easel")
    if found:
        return found
    raise inkex.AbortExtension(
        "Tessaly's Easel is not installed, and the extension needs it to bend the label. "
        "Install the tessaly package (it brings easel), or set TESSALY_EASEL to the easel "
        "program. Nothing was changed."
    )


def length_text(value, unit, what, limit_mm=MAX_DIAMETER_MM, zero_allowed=False):
    """A length as Easel takes it ("80mm"), after checking it is a sane number."""
    if not math.isfinite(value):
        raise inkex.AbortExtension(f"The {what} is not a number. Nothing was changed.")
    smallest = "0 or more" if zero_allowed else "more than 0"
    if value < 0 or (value == 0 and not zero_allowed) or value * MM_PER_UNIT[unit] > limit_mm:
        limit = f"{limit_mm / 1000:g} m" if limit_mm >= 1000 else f"{limit_mm:g} mm"
        raise inkex.AbortExtension(
            f"The {what} must be {smallest} and at most {limit}, not {value:g} {unit}. "
            "Nothing was changed."
        )
    # Plain decimals: Easel refuses exponents, and six places are finer than any print.
    digits = f"{value:.6f}".rstrip("0").rstrip(".")
    return digits + unit


# Easel's options in its messages, as the dialog names them.
PLAIN_WORDS = [
    ("run with --any-font", 'tick "Draw text in a missing font with another font"'),
    ("run with --again", 'tick "Bend again"'),
    ("with --strict", 'with "Refuse a label that overlaps itself"'),
]


def easel_lines(stderr, source):
    """Easel's own messages, without the program's prefix and the private copy's name. The
    plug-in's companion and Qt share standard error and talk of their own affairs there;
    those lines are left out."""
    lines = []
    for line in stderr.splitlines():
        if not line.startswith("easel: "):
            continue
        # The private copy's name and its line numbers would mean nothing to the user.
        line = re.sub(re.escape(source) + r"(:\d+)?: ", "", line[len("easel: ") :])
        for option, words in PLAIN_WORDS:
            line = line.replace(option, words)
        if line.startswith("Plug-in ") and line.endswith(" loaded"):
            continue
        lines.append(line)
    return lines


def run_easel(arguments, folder, source):
    """Runs easel with `arguments` in `folder` on the drawing `source` and returns its
    messages. Raises AbortExtension, with Easel's own words where it gave any, unless it
    exited with 0. A timeout ends easel alone: its companion ends when easel's pipe closes."""
    easel = find_easel()
    try:
        done = subprocess.run(
            [easel] + arguments,
            cwd=folder,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=EASEL_TIMEOUT_S,
            check=False,
        )
    except subprocess.TimeoutExpired:
        raise inkex.AbortExtension(
            f"Easel did not finish within {EASEL_TIMEOUT_S} seconds and was stopped. "
            "Nothing was changed."
        )
    except OSError as error:
        raise inkex.AbortExtension(
            f"Easel ({easel}) could not be started: {error.strerror}. Nothing was changed."
        )
    messages = easel_lines(done.stderr.decode("utf-8", "replace"), source)
    if done.returncode < 0:
        raise inkex.AbortExtension(
            "\n".join(
                messages
                + [f"Easel stopped unexpectedly (signal {-done.returncode}). Nothing was changed."]
            )
        )
    if done.returncode != 0:
        if not messages:
            messages = [f"Easel failed (exit code {done.returncode}) without saying why."]
        raise inkex.AbortExtension("\n".join(messages + ["Nothing was changed."]))
    return messages


def is_envelope(element):
    return element.get(f"{{{EASEL_NS}}}envelope") is not None


def envelope_around(element):
    """The bent label `element` is, lies in or holds, or None."""
    for node in [element] + list(element.iterancestors()):
        if is_envelope(node):
            return node
    for node in element.iterdescendants():
        if is_envelope(node):
            return node
    return None


class Names:
    """Easel names art by its inkscape:label, else its id, writes that name back as both, and
    chooses art by it. Labels need not be unique and ids would be lost, so for the run every
    piece of art gets a name of its own, and the result gets the user's labels and ids back.
    Bent labels keep theirs: Easel knows its own by their name."""

    def __init__(self, root, picked=()):
        self.tag = uuid.uuid4().hex[:8]
        self.names = {}
        self.picked = []
        chosen = set(picked)
        for element in root.iter():
            if element in chosen or self.nameable(element):
                name = f"tessaly-{self.tag}-{len(self.names)}"
                self.names[name] = (element.get(LABEL_KEY), element.get("id"))
                element.set(LABEL_KEY, name)
                if element in chosen:
                    self.picked.append(name)

    @staticmethod
    def nameable(element):
        if not isinstance(element, inkex.ShapeElement) or isinstance(element, inkex.Defs):
            return False
        for node in [element] + list(element.iterancestors()):
            if is_envelope(node) or isinstance(node, (inkex.Defs, inkex.NamedView)):
                return False
        return True

    def arguments(self):
        result = []
        for name in self.picked:
            result += ["--select", name]
        return result

    def restore(self, root):
        """Gives the art of Easel's result (and the stored copies inside labels) their labels
        and ids back. Where Easel wrote art twice (bent, and flat inside the label), the first
        copy gets the id and the others keep it as their label, so that the art released
        later is named as before."""
        taken = {node.get("id") for node in root.iter() if node.get("id")}
        for node in root.iter():
            named = self.names.get(node.get(LABEL_KEY))
            if named is None:
                continue
            label, element_id = named
            if node.get("id") in self.names:
                del node.attrib["id"]
            if element_id and element_id not in taken:
                node.set("id", element_id)
                taken.add(element_id)
            elif label is None:
                label = element_id
            if label is None:
                del node.attrib[LABEL_KEY]
            else:
                node.set(LABEL_KEY, label)


HREF_KEYS = (inkex.addNS("href", "xlink"), "href")


def relinked_images(root, old_folder, new_folder):
    """Points the images linked by a relative file name at the same files from `new_folder`.
    Easel reads and writes a private copy in a folder of its own, where the drawing's relative
    links would lead nowhere."""
    for image in root.iter(inkex.addNS("image", "svg")):
        for key in HREF_KEYS:
            href = image.get(key)
            if not href or href.startswith("data:") or "://" in href or os.path.isabs(href):
                continue
            target = os.path.normpath(os.path.join(old_folder, href))
            image.set(key, os.path.relpath(target, new_folder) if new_folder else target)


def keep_view_settings(original, result):
    """Inkscape's settings of the drawing (page colour, borders, snapping) back into Easel's
    result, which keeps only the pages and the document's unit. Easel's own win where both
    have one, because its pages may have grown round the label. Guides and grids stay
    behind: they are placed in user units, which Easel's result measures differently."""
    after = result.namedview
    for key, value in original.namedview.attrib.items():
        if key not in after.attrib:
            after.set(key, value)


def write_document(document, path):
    with open(path, "wb") as stream:
        stream.write(document.getroot().tostring())


def say(messages):
    """Shows Easel's messages in Inkscape's message dialog."""
    if messages:
        inkex.base.errormsg("\n".join(messages))


def messages_to_file():
    """With TESSALY_MESSAGES set, messages (errors too) go into that file instead of
    Inkscape's dialog: `inkscape --batch-process` waits on the dialog with no one to close it,
    so scripts and tests read the messages there."""
    path = os.environ.get("TESSALY_MESSAGES")
    if not path:
        return

    def append(message):
        with open(path, "a", encoding="utf-8") as stream:
            stream.write(message + "\n")

    # inkex reports an aborted run through the name its base module imported.
    inkex.base.errormsg = append


class EaselEffect(inkex.EffectExtension):
    """An effect whose result is Easel's document: `easel_arguments` says what to run."""

    def run(self, args=None, output=None):
        messages_to_file()
        if output is None:
            super().run(args)
        else:
            super().run(args, output)

    def easel_arguments(self, folder, source, result):
        raise NotImplementedError

    def messages_shown(self, messages, folder):
        """Easel's messages, less its report of writing into the private folder."""
        return [m for m in messages if not (m.startswith("wrote ") and folder in m)]

    def easel_result(self, source_document=None):
        """Runs easel on `source_document` (or on nothing) and returns the document it wrote
        and its messages for the user."""
        folder = tempfile.mkdtemp(prefix="tessaly-inkscape-")
        # Relative links are relative to the saved drawing's folder, else to where Inkscape
        # runs the script.
        drawing_folder = os.path.dirname(self.document_path() or "") or os.getcwd()
        try:
            source = os.path.join(folder, "drawing.svg")
            result = os.path.join(folder, "result.svg")
            if source_document is not None:
                relinked_images(source_document.getroot(), drawing_folder, None)
                write_document(source_document, source)
            messages = run_easel(self.easel_arguments(folder, source, result), folder, source)
            try:
                document = inkex.load_svg(result)
            except Exception as error:  # lxml's errors have no common base worth naming
                raise inkex.AbortExtension(
                    f"Easel's result could not be read ({error}). Nothing was changed."
                )
            relinked_images(document.getroot(), folder, drawing_folder)
            return document, self.messages_shown(messages, folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def run_on_document(self, picked=()):
        """Hands the whole document to easel, with `picked` as the art to choose, and takes
        Easel's result as the new document."""
        self.names = Names(self.svg, picked)
        document, messages = self.easel_result(self.document)
        self.names.restore(document.getroot())
        keep_view_settings(self.svg, document.getroot())
        self.document = document
        self.svg = document.getroot()
        say(messages)
