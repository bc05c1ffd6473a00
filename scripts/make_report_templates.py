#!/usr/bin/env python3
"""Writes the default report templates (KReport documents) under resources/templates/ and the
resource file that embeds them. Run it again after changing a layout here; an administrator's
own edits live in the data root's RTM folder and are never touched by it."""
import os
import re
import sys
from xml.sax.saxutils import quoteattr, escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
OUT = os.path.join(HERE, "..", "resources", "templates")
QRC = os.path.join(HERE, "..", "resources", "templates.qrc")

FONT = "DejaVu Sans"
BAND = "#dde8d5"       # shaded band behind section titles
GREY = "#555555"
WIDTH = 20.3           # printable width of a Legal page with 0.635 cm margins
LANDSCAPE_WIDTH = {"Legal": 34.29, "Letter": 26.67, "A4": 28.43}  # and of landscape pages


def style(size=9, bold=False, italic=False, color="#000000", bg="#ffffff", opacity=0):
    return ('<report:text-style fo:font-family=%s fo:font-size="%d" fo:font-weight="%s" fo:font-style="%s" '
            'fo:foreground-color="%s" fo:background-color="%s" fo:background-opacity="%d%%"/>'
            % (quoteattr(FONT), size, "bold" if bold else "normal", "italic" if italic else "normal",
               color, bg, opacity))


def border(on):
    return ('<report:line-style report:line-style="%s" report:line-weight="1" report:line-color="#7f7f7f"/>'
            % ("solid" if on else "nopen"))


def rect(x, y, w, h):
    return 'svg:x="%.2fcm" svg:y="%.2fcm" svg:width="%.2fcm" svg:height="%.2fcm"' % (x, y, w, h)


# The widest figures an agency prints (20 000 owners): an amount or an area field must show them
# whole in its font. An amount is a field formatted as money, an area a number of two decimals.
WIDEST_AMOUNT = "9 999 999.99 $"
WIDEST_AREA = "999 999.99"
# What the engine leaves between a field's edge and its text, and a little room for the printer.
FIELD_ROOM = 0.1
# Advance widths of the figures' characters in FONT (em of 2048), regular then bold.
ADVANCES = ({"digit": 1303, " ": 651, ".": 651, "$": 1303}, {"digit": 1425, " ": 713, ".": 780, "$": 1425})


def widest_figure(source):
    """The widest text a field of that data source prints, when it is an amount or an area."""
    if source.startswith("monnaie("):
        return WIDEST_AMOUNT
    if re.fullmatch(r"nombre\(.*,\s*2\)", source):
        return WIDEST_AREA
    return None


def text_width(text, size, bold=False):
    """Width (cm) of a figure's text in FONT."""
    advances = ADVANCES[1 if bold else 0]
    units = sum(advances["digit" if c.isdigit() else c] for c in text)
    return units / 2048.0 * size / 72.0 * 2.54


class Section:
    def __init__(self, kind, height):
        self.kind, self.height, self.items, self.count = kind, height, [], 0

    def name(self, base):
        self.count += 1
        return "%s_%s_%d" % (base, self.kind.replace("-", "_"), self.count)

    def label(self, x, y, w, h, caption, size=8, bold=False, italic=False, color=GREY, bg="#ffffff",
              opacity=0, align="left", framed=False, above=False):
        """above: drawn over the items of the section that it overlaps (the engine draws items of
        the same level in no set order)."""
        self.items.append('<report:label report:name=%s report:caption=%s report:horizontal-align="%s" '
                          'report:vertical-align="center" %s%s>%s%s</report:label>'
                          % (quoteattr(self.name("label")), quoteattr(caption), align,
                             'report:z-index="1" ' if above else '', rect(x, y, w, h),
                             style(size, bold, italic, color, bg, opacity), border(framed)))

    def field(self, x, y, w, h, source, size=9, bold=False, align="left", framed=False, wrap=False, valign=None,
              grow=False, shaded=False):
        """wrap: a long text goes on to further lines inside the box instead of being cut, from the
        top of the box unless valign says otherwise ("center"); grow: the wrapped box and its section
        grow with the text; shaded: on the grey of the column titles."""
        widest = widest_figure(source)
        if widest and text_width(widest, size, bold) + FIELD_ROOM > w + 1e-9:
            raise ValueError("%s: %.2f cm for %s, which needs %.2f cm at %d pt"
                             % (source, w, widest, text_width(widest, size, bold) + FIELD_ROOM, size))
        # A wrapped text starts at the top of its box, level with the single lines beside it.
        valign = valign or ("top" if wrap else "center")
        self.items.append('<report:field report:name=%s report:item-data-source=%s report:horizontal-align="%s" '
                          'report:vertical-align="%s" %s%s%s>%s%s'
                          '</report:field>'
                          % (quoteattr(self.name("field")), quoteattr(source), align, valign,
                             'report:word-wrap="true" ' if wrap or grow else '',
                             'report:can-grow="true" ' if grow else '', rect(x, y, w, h),
                             style(size, bold, bg="#f0f0f0", opacity=100) if shaded else style(size, bold),
                             border(framed)))

    def text(self, x, y, w, h, source, size=9, grow=False):
        """A memo: the text wraps inside its box; grow: the box and its section grow with the text."""
        self.items.append('<report:field report:name=%s report:item-data-source=%s report:horizontal-align="left" '
                          'report:vertical-align="top" report:word-wrap="true" report:can-grow="%s" %s>%s%s'
                          '</report:field>'
                          % (quoteattr(self.name("memo")), quoteattr(source), "true" if grow else "false",
                             rect(x, y, w, h), style(size), border(False)))

    def image(self, x, y, w, h, holder):
        # Inside its frame, so that the picture never covers the frame's lines; the frame shows the
        # place of an empty picture.
        inset = 0.06
        self.items.append('<report:image report:name=%s report:item-data-source=%s report:resize-mode="stretch" %s/>'
                          % (quoteattr(holder), quoteattr(holder), rect(x + inset, y + inset, w - 2 * inset, h - 2 * inset)))
        self.label(x, y, w, h, "", framed=True)

    def line(self, x1, y1, x2, y2):
        self.items.append('<report:line report:name=%s svg:x1="%.2fcm" svg:y1="%.2fcm" svg:x2="%.2fcm" '
                          'svg:y2="%.2fcm">%s</report:line>'
                          % (quoteattr(self.name("line")), x1, y1, x2, y2,
                             '<report:line-style report:line-style="solid" report:line-weight="1" '
                             'report:line-color="#404040"/>'))

    # --- composite pieces ---
    def band(self, y, title, x=0.0, w=WIDTH):
        self.label(x, y, w, 0.55, title, size=9, bold=True, color="#1f3d1a", bg=BAND, opacity=100)

    def pair(self, x, y, caption, source, label_w=2.6, value_w=4.0, bold=False):
        self.label(x, y, label_w, 0.5, caption)
        self.field(x + label_w, y, value_w, 0.5, source, bold=bold)

    def table(self, y, columns, rows, prefix="", row_h=0.5, size=8, head_h=0.5, x0=0.0):
        """columns: (title, source pattern with {i}, width, align); rows: range of i. Answers the y
        below the table."""
        x = x0
        for title, _, w, align in columns:
            self.label(x, y, w, head_h, title, size=size, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                       align=align, framed=True)
            x += w
        for r, i in enumerate(rows):
            x = x0
            for _, pattern, w, align in columns:
                self.field(x, y + head_h + r * row_h, w, row_h, prefix + pattern.format(i=i), size=size,
                           align=align, framed=True)
                x += w
        return y + head_h + len(rows) * row_h

    def xml(self):
        body = "\n    ".join(self.items)
        return ('<report:section report:section-type="%s" svg:height="%.2fcm" fo:background-color="#ffffff">\n'
                '    %s\n   </report:section>' % (self.kind, self.height, body))


def group(column, head=None, foot=None, page_break="none"):
    """One group of the detail: head prints before each value of the column, foot after it;
    page_break "after-footer" starts the next value on a new page."""
    return (column, head, foot, page_break)


def group_xml(groups):
    out = []
    for g in groups:
        column, head, foot, page_break = g if len(g) == 4 else (g[0], g[1], None, "none")
        if head is not None and head.kind != "group-header":
            head.kind = "group-header"
        if foot is not None:
            foot.kind = "group-footer"
        inner = "".join(sec.xml() for sec in (head, foot) if sec is not None)
        out.append('<report:group report:group-column="%s" report:group-page-break="%s" '
                   'report:group-sort="ascending">%s</report:group>' % (column, page_break, inner))
    return "".join(out)


def page_style(paper, landscape=False, margins=(0.635, 0.635, 0.635, 0.635)):
    top, bottom, left, right = margins
    return ('<report:page-style report:page-size="%s" report:print-orientation="%s" '
            'fo:margin-top="%.3fcm" fo:margin-bottom="%.3fcm" fo:margin-left="%.3fcm" '
            'fo:margin-right="%.3fcm">predefined</report:page-style>'
            % (paper, "landscape" if landscape else "portrait", top, bottom, left, right))


def report_xml(title, style_xml, sections, groups, detail):
    """sections: the page (or report) header and footer Sections."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<kexireport>\n'
            ' <report:content xmlns:report="http://kexi-project.org/report/2.0" '
            'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
            'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0">\n'
            '  <report:title>%s</report:title>\n  %s\n'
            '  <report:body>\n   %s\n   <report:detail>\n   %s%s\n   </report:detail>\n  </report:body>\n'
            ' </report:content>\n</kexireport>\n'
            % (escape(title), style_xml, "\n   ".join(sec.xml() for sec in sections), group_xml(groups),
               detail.xml()))


def document(title, heading, subtitle, detail, header_extra=None, groups=(), paper="Legal", footer_extra=None,
             landscape=False):
    """groups: group(...) tuples, outermost first (a (column, header Section) pair still reads as
    a group without footer). The page footer names the document. landscape: the rules under the
    heading and over the footer span the landscape page (LANDSCAPE_WIDTH)."""
    page_w = LANDSCAPE_WIDTH[paper] if landscape else WIDTH
    header = Section("header-page-any", 2.0)
    header.label(0, 0.1, 14.0, 0.9, heading, size=15, bold=True, color="#1f3d1a")
    header.label(0, 1.0, 14.0, 0.5, subtitle, size=8, italic=True)
    if header_extra:
        header_extra(header)
    header.line(0, 1.7, page_w, 1.7)
    footer = Section("footer-page-any", 0.7)
    footer.line(0, 0.1, page_w, 0.1)
    footer.label(0, 0.15, 14.0, 0.45, title, size=7, italic=True)
    sections = [header, footer]
    if footer_extra:
        sections.append(footer_extra)
    return report_xml(title, page_style(paper, landscape), sections, groups, detail)


SUBTITLE = "Programme d'aide à la mise en valeur des forêts privées"


def owner_block(d, y, prefix=""):
    d.band(y, "PROPRIÉTAIRE")
    y += 0.7
    d.pair(0, y, "Nom", prefix + "NOM_PROD", value_w=9.0, bold=True)
    d.pair(13.0, y, "No d'acte", prefix + "NO_ACT", label_w=2.3, value_w=5.0)
    y += 0.55
    d.pair(0, y, "Adresse", prefix + "ADR_PROD", value_w=9.0)
    d.pair(13.0, y, "Tél. rés.", prefix + "TELR_PROD", label_w=2.3, value_w=5.0)
    y += 0.55
    d.pair(0, y, "Municipalité", prefix + "VIL_PROD", value_w=6.0)
    d.pair(8.6, y, "Code postal", "CODE_PROD", label_w=2.0, value_w=2.4)
    d.pair(13.0, y, "Tél. bur.", prefix + "TELB_PROD", label_w=2.3, value_w=5.0)
    y += 0.55
    d.pair(0, y, "Représentant", prefix + "REPRESENT", value_w=9.0)
    d.pair(13.0, y, "Tél. repr.", prefix + "TEL_REPRE", label_w=2.3, value_w=5.0)
    return y + 0.75


def lot_block(d, y, mrc=True):
    d.band(y, "LOT ET PARCELLE")
    y += 0.7
    d.pair(0, y, "Municipalité", "MUN_NOM", value_w=6.0)
    d.pair(8.6, y, "Cadastre", "CADS_NOM", label_w=2.0, value_w=5.0)
    if mrc:
        d.pair(15.8, y, "MRC", "MRC_CODE", label_w=1.2, value_w=3.3)
    y += 0.55
    d.pair(0, y, "Rang", "RANG_NOM", value_w=6.0)
    d.label(8.6, y, 2.0, 0.5, "Lot(s)")
    for i in range(1, 6):
        d.field(10.6 + (i - 1) * 1.9, y, 1.9, 0.5, "LOT%d" % i)
    y += 0.55
    d.pair(0, y, "No propriété", "NO_PROP", value_w=3.0)
    d.pair(5.8, y, "Tenure", "TENURE", label_w=1.5, value_w=1.3)
    d.pair(8.6, y, "Unité MRN", "UNITE_MRN", label_w=2.0, value_w=2.4)
    d.pair(13.0, y, "Feuillet", "FEUILLET", label_w=2.3, value_w=5.0)
    y += 0.55
    d.pair(0, y, "No parcelle", "NO_PARC", value_w=2.4)
    d.pair(5.1, y, "Sup. (ha)", "nombre(SUPERF_P, 2)", label_w=1.5, value_w=2.0)
    d.pair(8.6, y, "Échelle", "ECHELLE", label_w=2.0, value_w=2.4)
    d.pair(13.0, y, "No photo", "NO_PHOTO", label_w=2.3, value_w=5.0)
    return y + 0.75


def checkbox(d, x, y, caption):
    """A box the user ticks by hand, with its caption."""
    d.label(x, y + 0.08, 0.34, 0.34, "", framed=True)
    d.label(x + 0.45, y, 3.0, 0.5, caption, size=7)


def registration():
    """The owner's identity once per owner (a group on the owner: the engine closes and reopens
    every group when any changes, so there is one), one line per lot under it with its property and
    the boxes the user ticks by hand."""
    columns = [("Prop.", "NO_PROP", 1.0, "center"), ("Municipalité", "NOM_MUNIC", 3.4, "left"),
               ("Cadastre", "NOM_CADAS", 3.0, "left"), ("Rang", "RANG", 3.2, "left"), ("Lot", "Lot_1", 1.7, "left"),
               ("Matricule", "U_EVAL", 2.3, "left"), ("Sup. tot. (ha)", "nombre(SUP_T, 2)", 2.0, "right"),
               ("Sup. boisée", "nombre(SUP_B, 2)", 1.9, "right"), ("Plan signé", "DATE_PSG", 1.8, "center")]
    owner = Section("group-header", 4.3)
    owner.band(0.1, "PROPRIÉTAIRE")
    owner.field(0, 0.8, 10.0, 0.55, "NOM_PROD", size=10, bold=True)
    owner.pair(10.5, 0.8, "No d'acte", "NO_ACT", label_w=3.0, value_w=6.8)
    y = 1.4
    for left, right in [(("Adresse", "ADRESSE"), ("No de producteur", "NO_PROD")),
                        (("Municipalité", "MUNICIP"), ("Code postal", "CODE_POST")),
                        (("Tél. rés.", "TEL_RES"), ("Tél. bureau", "TEL_BUR")),
                        (("Représentant", "REPRES"), ("Courriel", "EMAIL"))]:
        owner.pair(0, y, left[0], left[1], label_w=2.6, value_w=7.6)
        owner.pair(10.5, y, right[0], right[1], label_w=3.0, value_w=6.8)
        y += 0.55
    x = 0.0
    for caption, _, w, align in columns:
        owner.label(x, 3.7, w, 0.5, caption, size=7, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                    align=align, framed=True)
        x += w
    d = Section("detail", 1.05)
    x = 0.0
    for _, source, w, align in columns:
        d.field(x, 0, w, 0.5, source, size=7, align=align, framed=True)
        x += w
    for n, caption in enumerate(["Propriétaire", "Copropriétaire", "Locataire", "Autre"]):
        checkbox(d, 0.2 + n * 4.0, 0.52, caption)
    foot = Section("group-footer", 0.5)
    foot.line(0, 0.25, WIDTH, 0.25)
    return document("Formulaire d'enregistrement", "FORMULAIRE D'ENREGISTREMENT",
                    "Producteur forestier : propriétaires et lots de la sélection", d,
                    groups=[group("NO_ACT", owner, foot)])


def all_templates():
    from technical_templates import templates as technical_templates  # prescription, execution report
    yield from technical_templates()
    from plan_templates import templates as plan_templates
    yield from plan_templates()
    yield "enr_prop.rtm", registration()
    import catalogue_templates  # the lists and works reports; imports this module back
    yield from catalogue_templates.all_templates()
    from visit_tax_templates import templates as visit_and_tax_templates
    yield from visit_and_tax_templates()
    from transfer_templates import templates as transfer_templates
    yield from transfer_templates()


def main():
    os.makedirs(OUT, exist_ok=True)
    names = []
    for name, text in all_templates():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            f.write(text)
        names.append(name)
    with open(QRC, "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n <qresource prefix="/">\n')
        # Every template of the folder, also those written by hand (the view print's Imp_vue.rtm).
        for name in sorted(set(names) | {f for f in os.listdir(OUT) if f.endswith(".rtm")}):
            f.write('  <file>templates/%s</file>\n' % name)
        f.write(' </qresource>\n</RCC>\n')
    print("%d templates written" % len(names))


if __name__ == "__main__":
    main()
