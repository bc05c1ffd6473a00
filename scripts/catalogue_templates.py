"""Default templates of the lists, letters, label sheets and works reports of the report catalogue.
Imported by make_report_templates.py; each layout names only columns of its report's statement or
work table (checked by the template columns test)."""
import re
import textwrap
from xml.sax.saxutils import escape

import make_report_templates as base
from make_report_templates import Section

# Printable width (cm) of each paper with 0.635 cm margins.
PAPERS = {"Legal": (21.59, 35.56), "Letter": (21.59, 27.94), "A4": (21.0, 29.7)}
MARGIN = 0.635
# The agency that prints the list, from the constants (LetterValues), and the day it printed it.
AGENCY = "Constante.NOM_CIE"
TODAY = "DATE_LETTRE"


def width(paper, landscape):
    w, h = PAPERS[paper]
    return (h if landscape else w) - 2 * MARGIN


# Under the heading of the documents printed without the agency's values (the transfer window's).
SUBTITLE = "Kaldo Forestier — listes et rapports"


def catalogue_document(title, heading, paper, landscape, detail, groups=(), header_extra=None, report_footer=None,
                       agency=True, subtitle=True, heading_field=None, rule_w=None, header_rule=True):
    """groups: (column, page_break, header Section or None, footer Section or None); report_footer:
    a Section printed once after the last row (the list's totals); agency: the agency's name under
    the heading and the print date in the footer (the catalogue gives them, LetterValues); without
    it, subtitle: the program's name under the heading (header_extra may put its own there);
    heading_field: the value printed as the heading and the footer's title instead of heading and
    title, for a template that several reports share; rule_w: the width of the header's and footer's
    rules (the page's), so that they end with the columns; header_rule: whether a rule closes the
    header (framed column titles close it themselves: a rule beside their frames prints doubled)."""
    page_w = width(paper, landscape)
    rule_w = rule_w or page_w
    header = Section("header-page-any", 1.9)
    if heading_field:
        header.field(0, 0.1, page_w * 0.7, 0.8, heading_field, size=14, bold=True)
    else:
        header.label(0, 0.1, page_w * 0.7, 0.8, heading, size=14, bold=True, color="#1f3d1a")
    if agency:
        header.field(0, 0.95, page_w * 0.7, 0.45, AGENCY, size=7)
    elif subtitle:
        header.label(0, 0.95, page_w * 0.7, 0.45, SUBTITLE, size=7, italic=True)
    if header_extra:
        header_extra(header, page_w)
    if header_rule:
        header.line(0, header.height - 0.2, rule_w, header.height - 0.2)
    footer = Section("footer-page-any", 0.7)
    footer.line(0, 0.1, rule_w, 0.1)
    if heading_field:
        footer.field(0, 0.15, page_w * 0.6, 0.45, heading_field, size=7)
    else:
        footer.label(0, 0.15, page_w * 0.6, 0.45, title, size=7, italic=True)
    if agency:
        footer.label(page_w - 6.0, 0.15, 2.0, 0.45, "Imprimé le", size=7, align="right")
        footer.field(page_w - 3.9, 0.15, 3.9, 0.45, TODAY, size=7)
    sections = [header, footer]
    if report_footer is not None:
        report_footer.kind = "footer-report"
        sections.append(report_footer)
    groups = [base.group(column, head, foot, "after-footer" if page_break else "none")
              for column, page_break, head, foot in groups]
    return base.report_xml(title, base.page_style(paper, landscape), sections, groups, detail)


# Room between a right-aligned figure and the text of the column after it ("12 900 Pépinière").
GUTTER = 0.15


def column_titles(section, y, columns, size=7):
    x = 0.0
    for caption, _, w, align in columns:
        title = dict(size=size, bold=True, color="#000000", bg="#f0f0f0", opacity=100)
        if align == "right":
            # The framed box spans the column; its caption keeps off the box's right edge, so that it
            # never runs into the next column's caption ("Sup. prod." "Photo").
            section.label(x, y, w, 0.5, "", framed=True, **title)
            section.label(x, y, w - GUTTER, 0.5, caption, size=size, bold=True, color="#000000", align=align,
                          above=True)
        else:
            section.label(x, y, w, 0.5, caption, align=align, framed=True, **title)
        x += w


def column_fields(section, y, columns, size=7, h=0.45, wrapped=(), wrapped_h=None, grown=()):
    """wrapped: the sources whose long texts go on to further lines, in fields wrapped_h high;
    grown: those whose long texts go on to further lines that the row grows to hold."""
    x = 0.0
    after_figure = False
    for _, source, w, align in columns:
        inset = GUTTER if after_figure and align != "right" else 0.0
        if source in grown:
            # Level with the single lines beside it while it holds one line.
            section.field(x + inset, y, w - inset - GUTTER, h, source, size=size, align=align, grow=True,
                          valign="center")
        elif source in wrapped:
            # Wrapped short of the column's end: a long name keeps apart from the next column.
            section.field(x + inset, y, w - inset - GUTTER, wrapped_h, source, size=size, align=align, wrap=True)
        else:
            section.field(x + inset, y, w - inset, h, source, size=size, align=align)
        after_figure = align == "right"
        x += w


def plain_list(title, heading, paper, columns, landscape=False, picture=None, totals=(), wrapped=(), grown=()):
    """One line per record under column titles repeated on each page; totals: the sources of the
    columns whose total closes the list (the same form as the column); wrapped: the sources of
    the columns whose long texts go on to further lines, in a row as high as the picture's;
    grown: those whose long texts go on to further lines that the row grows to hold."""
    row_h = 1.6 if picture else 0.5
    detail = Section("detail", row_h)
    column_fields(detail, 0.02, columns, wrapped=wrapped, wrapped_h=row_h - 0.1, grown=grown)
    if picture:
        x = sum(c[2] for c in columns)
        detail.image(x + 0.1, 0.05, 1.9, 1.45, picture)
    # The rows are ruled apart; a row that grows keeps its rule above it, clear of its further lines.
    rule_y = 0.0 if grown else row_h - 0.02
    detail.line(0, rule_y, width(paper, landscape), rule_y)

    def titles(h, page_w):
        h.height = 2.6
        column_titles(h, 1.95, columns + ([("Photo", "", 2.0, "left")] if picture else []))
    return catalogue_document(title, heading, paper, landscape, detail, header_extra=titles,
                              report_footer=totals_section(columns, totals, "Total") if totals else None)


def total_of(source):
    """The list total of a column printed in a form: monnaie(X) gives monnaie(somme(X))."""
    if source.startswith("monnaie("):
        return "monnaie(somme(%s))" % source[len("monnaie("):-1]
    if source.startswith("nombre("):
        inner, decimals = source[len("nombre("):-1].rsplit(",", 1)
        return "nombre(somme(%s), %s)" % (inner.strip(), decimals.strip())
    return "somme(%s)" % source


def totals_section(columns, totals, caption, size=7, total=total_of):
    """A line of totals of the whole list under the columns named in totals; total: the field that
    prints a column's total."""
    section = Section("footer-report", 0.75)
    section.line(0, 0.05, sum(c[2] for c in columns), 0.05)
    x = 0.0
    captioned = False
    for _, source, w, align in columns:
        if source in totals:
            section.field(x, 0.1, w, 0.45, total(source), size=size, bold=True, align="right")
        elif not captioned:
            section.label(x, 0.1, 4.0, 0.45, caption, size=7, bold=True, color="#000000")
            captioned = True
        x += w
    return section


# A letter: the agency's letterhead, the date, the addressee, the text, and the signature of the
# accredited forest engineer, on the paper of the lists' report (legal); no list header or footer.
LETTER_W = PAPERS["Legal"][0] - 2 * 2.0


def letter(title, key, address, subject, body, facts, grown=()):
    """One letter per record (a group on the record's key that ends its page); facts: the columns
    (caption, source, width, align) of the letter's table, one line per row of the record; grown:
    the columns whose long texts go on to further lines of their row."""
    margins = (1.5, 1.5, 2.0, 2.0)
    head_page = Section("header-page-any", 2.6)
    head_page.field(0, 0.0, LETTER_W, 0.6, AGENCY, size=13, bold=True)
    head_page.field(0, 0.65, LETTER_W, 0.45, "Constante.ADRESSE", size=9)
    head_page.field(0, 1.1, 6.0, 0.45, "Constante.CODE_POSTE", size=9)
    head_page.label(7.0, 1.1, 2.3, 0.45, "Téléphone :", size=9, color="#000000")
    head_page.field(9.4, 1.1, 5.0, 0.45, "Constante.TELEPHONE", size=9)
    head_page.line(0, 1.8, LETTER_W, 1.8)
    head = Section("group-header", 9.6)
    head.field(LETTER_W - 7.0, 0.2, 7.0, 0.5, TODAY, size=10, align="right")
    y = 1.2
    for n, source in enumerate(address):
        head.field(0, y, 10.0, 0.5, source, size=10, bold=(n == 0))
        y += 0.5
    head.label(0, 4.1, 2.0, 0.5, "Objet :", size=10, bold=True, color="#000000")
    head.label(2.0, 4.1, LETTER_W - 2.0, 0.5, subject, size=10, bold=True, color="#000000")
    head.label(0, 5.0, LETTER_W, 0.5, "Madame, Monsieur,", size=10, color="#000000")
    # Labels do not wrap: the body is cut into lines here.
    lines = textwrap.wrap(body, 88)
    for n, line in enumerate(lines):
        head.label(0, 5.8 + n * 0.5, LETTER_W, 0.5, line, size=10, color="#000000")
    # The table's titles once, under the text; each row of the record a line of the table.
    titles_y = 5.8 + len(lines) * 0.5 + 0.5
    column_titles(head, titles_y, facts, size=8)
    head.height = titles_y + 0.6
    detail = Section("detail", 0.6)
    column_fields(detail, 0.05, facts, size=9, h=0.5, grown=grown)
    assert sum(f[2] for f in facts) <= LETTER_W + 0.01, title
    foot = Section("group-footer", 5.0)
    foot.label(0, 0.6, LETTER_W, 0.5, "Veuillez agréer, Madame, Monsieur, nos salutations distinguées.", size=10,
               color="#000000")
    foot.line(LETTER_W - 7.5, 2.9, LETTER_W, 2.9)
    foot.field(LETTER_W - 7.5, 3.0, 7.5, 0.5, "Constante.NOM_TRANS", size=10)
    foot.label(LETTER_W - 7.5, 3.5, 7.5, 0.45, "Ingénieur forestier", size=9, color="#000000")
    foot.field(LETTER_W - 7.5, 3.95, 7.5, 0.45, AGENCY, size=9)
    groups = [base.group(key, head, foot, "after-footer")]
    return base.report_xml(title, base.page_style("Legal", margins=margins), [head_page], groups, detail)


# A standard sheet of 30 labels on letter paper: 3 across and 10 down, each 6.67 x 2.54 cm, the
# columns 6.985 cm apart, 1.27 cm above and below the sheet's labels, 0.48 cm at its sides.
LABEL_PITCH = 6.985
LABEL_W = 6.668
LABEL_H = 2.54


def labels(title, lines):
    """One row of three labels per detail section (fields suffixed _1 to _3); no page header or
    footer, so that the rows fall on the labels of the sheet."""
    detail = Section("detail", LABEL_H)
    line_h = min(0.48, (LABEL_H - 0.3) / len(lines))
    for k in range(3):
        y = 0.15 + (LABEL_H - 0.3 - line_h * len(lines)) / 2
        for n, source in enumerate(lines):
            detail.field(k * LABEL_PITCH + 0.3, y, LABEL_W - 0.6, line_h, "%s_%d" % (source, k + 1), size=9,
                         bold=(n == 0))
            y += line_h
    # A little less at the bottom than the sheet's edge: ten rows always fit on the page.
    margins = (1.27, 1.2, 0.476, 0.476)
    return base.report_xml(title, base.page_style("Letter", margins=margins), [], [], detail)


def works_columns(title, heading, ident, per_pass, values):
    """Works by column groups: a group on PASSE heads each pass with its works' codes and closes it
    with each column's totals; values are the column families printed under each code (Sup_trav,
    Mont_tra, ...) with their form. The list ends with the totals of all its works. ident: the
    record's columns, in two lines of titles."""
    paper = "Letter"
    caption_w = 1.9
    size = 5 if per_pass > 5 else 6
    # Landscape when a column of the portrait page cannot show a pass's largest total whole.
    widest = max(base.text_width(base.widest_figure(form % "X"), size, bold=True) for _, _, form in values)
    landscape = (width(paper, False) - caption_w) / per_pass < widest + base.FIELD_ROOM
    page_w = width(paper, landscape)
    col_w = (page_w - caption_w) / per_pass

    def works_heading(h, y):
        # The works columns are not framed: a pass of fewer works than columns leaves the rest blank
        # rather than a row of empty boxes without a title.
        h.label(0, y, caption_w, 0.5, "Travaux", size=7, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                framed=True)
        h.label(0, y + 0.5, caption_w, 0.5, "Code", size=7, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                framed=True)
        for c in range(1, per_pass + 1):
            x = caption_w + (c - 1) * col_w
            h.field(x, y, col_w, 0.5, "Code_tra%d" % c, size=6, bold=True, align="center")
            h.field(x, y + 0.5, col_w, 0.5, "Code_pro%d" % c, size=5, align="center")
    lines = ident_lines(ident, page_w)
    detail = Section("detail", 0.45 * len(lines) + 0.1 + 0.42 * len(values) + 0.1)
    for n, line in enumerate(lines):
        column_fields(detail, 0.05 + 0.45 * n, line, size=7)
    top = 0.45 * len(lines) + 0.1
    for n, (caption, family, form) in enumerate(values):
        y = top + 0.42 * n
        detail.label(0, y, caption_w, 0.42, caption, size=6, framed=True)
        for c in range(1, per_pass + 1):
            detail.field(caption_w + (c - 1) * col_w, y, col_w, 0.42, form % ("%s%d" % (family, c)), size=size,
                         align="right")
    foot = Section("group-footer", 0.3 + 0.42 * len(values) + 0.2)
    for n, (caption, family, form) in enumerate(values):
        y = 0.2 + 0.42 * n
        foot.label(0, y, caption_w, 0.42, "Total " + caption.lower(), size=6, bold=True, color="#000000", framed=True)
        for c in range(1, per_pass + 1):
            column = "%s%d" % (family, c)
            foot.field(caption_w + (c - 1) * col_w, y, col_w, 0.42, form % ("somme(%s, PASSE)" % column), size=size,
                       bold=True, align="right")
    whole = Section("footer-report", 0.4 + 0.5 * len(values))
    whole.line(0, 0.1, page_w, 0.1)
    for n, (caption, family, form) in enumerate(values):
        y = 0.25 + 0.5 * n
        whole.label(0, y, 6.0, 0.45, "Total de la liste — " + caption.lower(), size=8, bold=True, color="#000000")
        every = " + ".join("%s%d" % (family, c) for c in range(1, per_pass + 1))
        whole.field(6.0, y, 4.0, 0.45, form % ("somme(%s)" % every), size=8, bold=True, align="right")

    def titles(h, w):
        h.height = 3.2 + 0.5 * len(lines)
        for n, line in enumerate(lines):
            column_titles(h, 1.95 + 0.5 * n, line)
        # The works of the pass head every page of it: each row of a pass names them, and a pass
        # starts on a page of its own.
        works_heading(h, 2.0 + 0.5 * len(lines))
    return catalogue_document(title, heading, paper, landscape, detail, groups=[("PASSE", True, None, foot)],
                              header_extra=titles, report_footer=whole)


def ident_lines(columns, page_w):
    """The record's columns cut into lines that fit the page."""
    lines, line, used = [], [], 0.0
    for c in columns:
        if used + c[2] > page_w + 0.01:
            lines.append(line)
            line, used = [], 0.0
        line.append(c)
        used += c[2]
    lines.append(line)
    return lines


OWNER = [("No", "NO_ACT", 1.3, "left"), ("Propriétaire", "NOM_PROD", 5.5, "left"), ("Adresse", "ADRESSE", 5.0, "left"),
         ("Municipalité", "MUNICIP", 3.6, "left"), ("Code postal", "CODE_POST", 1.8, "left"),
         ("Téléphone", "TEL_RES", 2.6, "left")]
LOT_IDENT = [("Propriétaire", "NOM_PROD", 5.0, "left"), ("Prop.", "NO_PROP", 1.1, "center"),
             ("Unité", "UNITE_C", 4.0, "left"), ("Rang", "RANG", 3.4, "left"), ("Lot", "LOT", 2.2, "left")]
MONEY = "right"
AREA = "nombre(%s, 2)"
CASH = "monnaie(%s)"


def area(source):
    return AREA % source


def cash(source):
    return CASH % source


def all_templates():
    yield "rap_prod.rtm", plain_list("Liste des propriétaires", "LISTE DES PROPRIÉTAIRES", "Legal", OWNER)
    yield "rap_jour.rtm", plain_list("Abonnés au journal", "PROPRIÉTAIRES ABONNÉS AU JOURNAL", "Legal",
                                     OWNER[:5] + [("Courriel", "EMAIL", 2.6, "left")])
    yield "Lettre_1.rtm", letter("Lettre aux propriétaires", "NO_ACT", ["NOM_PROD", "ADRESSE", "MUNICIP", "CODE_POST"],
                                 "Votre dossier de producteur forestier",
                                 "Nous vous écrivons au sujet de votre dossier de producteur forestier. "
                                 "N'hésitez pas à communiquer avec votre conseiller pour toute question.",
                                 [("No d'acte", "NO_ACT", 2.5, "left"), ("Téléphone", "TEL_RES", 4.0, "left")])
    yield "Etiquet_1.rtm", labels("Étiquettes des propriétaires", ["NOM_PROD", "ADRESSE", "MUNICIP", "CODE_POST"])
    lot = [("No", "NO_ACT", 1.1, "left"), ("Prop.", "NO_PROP", 1.0, "center"),
           ("Propriétaire", "NOM_PROD", 3.9, "left"), ("Municipalité", "NOM_MUNIC", 2.8, "left"),
           ("Cadastre", "NOM_CADAS", 3.1, "left"), ("Lots", "Liste_lot", 2.6, "left"),
           ("Sup. T", area("Sup_t_t"), 1.7, MONEY), ("Sup. prod.", area("Sup_t_p"), 1.7, MONEY)]
    # One row per lot: its own number and areas, beside its property's lot list (a long name or
    # list goes on under its start, beside the property's picture); the totals add the lots.
    lots = lot[:3] + [("Municipalité", "NOM_MUNIC", 2.6, "left"), ("Cadastre", "NOM_CADAS", 2.7, "left"),
                      ("Lot", "LOT", 1.3, "left"), ("Lots (prop.)", "Liste_lot", 2.0, "left"),
                      ("Sup. T", area("SUP_T"), 1.7, MONEY), ("Sup. prod.", area("SUP_P"), 1.8, MONEY)]
    yield "rap_prop.rtm", plain_list("Liste des lots", "LISTE DES LOTS", "Legal", lots, picture="Vue_lot",
                                     totals=(area("SUP_T"), area("SUP_P")),
                                     wrapped=("NOM_PROD", "NOM_MUNIC", "NOM_CADAS", "LOT", "Liste_lot"))
    yield "rap_conv.rtm", plain_list("Conventions des lots", "CONVENTIONS DES LOTS", "Legal",
                                     lot[:2] + [("Propriétaire", "NOM_PROD", 4.4, "left"),
                                                ("Municipalité", "NOM_MUNIC", 3.6, "left"),
                                                ("Cadastre", "NOM_CADAS", 3.6, "left"),
                                                ("Début", "DATE_DEB_C", 2.2, "left"), ("Fin", "DATE_FIN_C", 2.2, "left"),
                                                ("Signée le", "DATE_SIGN", 2.2, "left")])
    yield "Lettre_2.rtm", letter("Renouvellement de convention", "ID_PROP", ["NOM_PROD", "ADRESSE", "CODE_POST"],
                                 "Renouvellement de la convention d'aménagement",
                                 "La convention d'aménagement de votre lot arrive à échéance. Nous vous invitons "
                                 "à la renouveler auprès de votre conseiller forestier.",
                                 [("Lots", "Liste_lot", 11.0, "left"), ("Fin", "DATE_FIN_C", 3.0, "left")],
                                 grown=("Liste_lot",))
    yield "Etiquet_2.rtm", labels("Étiquettes des dossiers de lots",
                                  ["NOM_PROD", "NO_ACT", "NO_PROP", "NOM_MUNIC", "Liste_lot"])
    yield "rap_action.rtm", plain_list("Certificats de parts", "CERTIFICATS DE PARTS", "Legal",
                                       OWNER[:2] + [("Certificat", "NO_CERT", 2.5, "left"),
                                                    ("Émis le", "DATE_EMIS", 2.5, "left"),
                                                    ("Parts", "nombre(NB_ACT, 0)", 1.5, MONEY),
                                                    ("Valeur", cash("VALEUR"), 2.4, MONEY),
                                                    ("Type", "TYPE_ACT", 2.5, "left")],
                                       totals=("nombre(NB_ACT, 0)", cash("VALEUR")))
    yield "rap_peup.rtm", plain_list("Liste des peuplements", "LISTE DES PEUPLEMENTS", "Legal",
                                     OWNER[:2] + [("Prop.", "NO_PROP", 1.0, "center"), ("Peup.", "NO_PEUP", 1.4, "left"),
                                                  ("Appellation", "NOM_P", 4.0, "left"),
                                                  ("Sup.", area("SUPERF"), 1.7, MONEY),
                                                  ("Densité", "DENSITE", 1.5, "center"),
                                                  ("Hauteur", "HAUT", 1.5, "center"), ("Âge", "AGE", 1.5, "center")],
                                     totals=(area("SUPERF"),))
    presc = [("Prescription", "NO_PRESC", 2.6, "left"), ("Propriétaire", "NOM_PROD", 4.4, "left"),
             ("Municipalité", "NOM_MUNIC", 3.0, "left"), ("Code", "CODE_INT", 1.0, "left"),
             ("Traitement", "TRAITEMENT", 4.5, "left"), ("Sup.", area("SUPERF_P"), 1.7, MONEY),
             ("Prog.", "PROGRAM", 1.6, "center"), ("État", "ETAT", 1.0, "center")]
    yield "rap_pres.rtm", plain_list("Liste des prescriptions", "LISTE DES PRESCRIPTIONS", "Legal", presc,
                                     totals=(area("SUPERF_P"),), grown=("TRAITEMENT",))
    yield "Lettre_p.rtm", letter("Participation du propriétaire", "NO_PRESC", ["NOM_PROD", "ADRESSE", "CODE_POST"],
                                 "Votre participation aux travaux prescrits",
                                 "Les travaux prescrits sur votre lot demandent votre participation. "
                                 "Voici les travaux de la prescription :",
                                 [("Prescription", "NO_PRESC", 3.2, "left"), ("Travaux", "TRAITEMENT", 11.5, "left"),
                                  ("Sup. (ha)", area("SUPERF_P"), 2.4, MONEY)], grown=("TRAITEMENT",))
    yield "Lettre_3.rtm", letter("Travaux facturés", "NO_PRESC", ["NOM_PROD", "ADRESSE", "CODE_POST"],
                                 "Travaux facturés",
                                 "Les travaux suivants, exécutés sur votre propriété, ont été facturés :",
                                 [("Facture", "NO_FACT", 3.0, "left"), ("Activité", "CODE_ACT", 2.0, "left"),
                                  ("Sup. (ha)", area("SUPERFICIE"), 2.4, MONEY), ("Taux", cash("TAUX"), 3.0, MONEY)])
    yield "rap_exec.rtm", plain_list("Rapports d'exécution", "RAPPORTS D'EXÉCUTION", "Legal",
                                     [("Prescription", "NO_PRESC", 2.6, "left"), ("Rap.", "NO_RAP", 0.8, "center"),
                                      ("Propriétaire", "NOM_PROD", 4.4, "left"),
                                      ("Municipalité", "NOM_MUNIC", 3.0, "left"), ("Code", "CODE_INT", 1.0, "left"),
                                      ("Traitement", "TRAITEMENT", 3.8, "left"), ("Sup.", area("SUPERFICIE"), 1.7, MONEY),
                                      ("État", "ETAT", 0.9, "center"), ("Facture", "NO_FACT", 2.0, "left")],
                                     totals=(area("SUPERFICIE"),), grown=("TRAITEMENT",))
    works = LOT_IDENT + [("Municipalité", "Nom_munic", 3.5, "left"), ("Prescription", "No_presc", 3.0, "left"),
                         ("Resp.", "Resp", 3.0, "left"), ("État", "Etat", 1.2, "center")]
    values = [("Sup. (ha)", "Sup_trav", AREA), ("Montant", "Mont_tra", CASH)]
    yield "rap_trav1.rtm", works_columns("Suivi des travaux", "SUIVI DES TRAVAUX", works, 15, values)
    yield "rap_trav6.rtm", works_columns("Travaux en cours", "TRAVAUX EN COURS", works, 15, values)
    yield "rap_trav7.rtm", works_columns(
        "Travaux prévus au plan d'aménagement", "PRÉVUS AU PLAN D'AMÉNAGEMENT",
        LOT_IDENT + [("Peuplement", "No_presc", 4.0, "left"), ("Programme", "Program", 2.4, "center"),
                     ("Date du plan", "Date_paf", 2.6, "left")], 15, [("Sup. (ha)", "Sup_trav", AREA)])
    yield "rap_trav9.rtm", works_columns(
        "Suivi comparatif", "SUIVI COMPARATIF",
        LOT_IDENT + [("Municipalité", "Nom_munic", 4.0, "left"), ("Prescription", "No_presc", 3.0, "left"),
                     ("Ligne", "No_ligne", 1.2, "center")], 5,
        [("Prescrit", "Sup_trav", AREA), ("Facturé", "Sup_fact", AREA), ("Exécuté", "Sup_exec", AREA)])
    owners = [("No", "No_act", 1.4, "left"), ("Propriétaire", "Nom_prod", 5.8, "left"),
              ("Facturé", cash("Mont_fact"), 3.0, MONEY), ("Exécuté", cash("Mont_exec"), 3.0, MONEY),
              ("En cours", cash("Mont_cours"), 3.0, MONEY), ("Total", cash("Mont_total"), 3.7, MONEY)]
    yield "rap_trav2.rtm", plain_list("Sommaire par no. de producteur", "SOMMAIRE PAR NO. DE PRODUCTEUR", "Letter",
                                      owners, totals=[c[1] for c in owners[2:]])
    yield "rap_trav4.rtm", summary_by_activity()
    yield "rap_trav5.rtm", by_invoice()
    yield "rap_pl1.rtm", plants_by_type()
    yield "rap_pl2.rtm", plain_list("Plants facturés par code de stock", "PLANTS FACTURÉS PAR CODE DE STOCK", "Legal",
                                    [("Stock", "NO_STOCK", 2.0, "left"), ("Essence", "ESSENCE", 3.0, "left"),
                                     ("Type", "TYPE_PLANT", 2.0, "center"), ("Propriétaire", "NOM_PROD", 6.0, "left"),
                                     ("Prescription", "NO_PRESC", 3.0, "left"),
                                     ("Plants", "nombre(QUANTITE_P, 0)", 2.0, MONEY),
                                     ("Pépinière", "PEPINIERE", 4.0, "left"), ("Municipalité", "NOM_MUNIC", 4.0, "left")],
                                    landscape=True, totals=("nombre(QUANTITE_P, 0)",))
    history = [("Propriétaire", "Nom_prod", 5.0, "left"), ("Prop.", "No_prop", 0.9, "center"),
               ("Lot", "Lot", 1.6, "left"), ("Prescription", "No_presc", 2.4, "left"),
               ("Parc.", "No_parc", 0.9, "center"), ("Sup.", area("Sup_parc"), 1.6, MONEY),
               ("Act.", "Code_act", 1.1, "left"), ("Travaux", "Code_trav", 1.4, "left"),
               ("Exéc.", area("Sup_exec"), 1.7, MONEY), ("Taux", cash("Taux"), 2.0, MONEY),
               ("Montant", cash("Montant"), 2.2, MONEY), ("État", "Etat", 0.8, "center"),
               ("Municipalité", "Nom_munic", 3.5, "left")]
    yield "rap_hp1.rtm", plain_list("Historique de parcelle", "HISTORIQUE DE PARCELLE", "Letter", history,
                                    landscape=True,
                                    totals=(area("Sup_exec"), cash("Montant")))


def summary_by_activity():
    """RT4 by municipality and RT8 by technician share it: the row shows whichever it has.
    F invoiced, E executed, C in progress, P programmed, T total."""
    # Landscape: twelve figures across, each column wide enough for the list's largest total.
    paper, landscape = "A4", True
    cols = [("Activité", "CODE_ACT", 1.1, "left"), ("Traitement", "TRAITEMENT", 5.0, "left")]
    for code, name in (("FACT", "F"), ("EXEC", "E"), ("COURS", "C"), ("PROG", "P"), ("TOTAL", "T")):
        cols += [("Sup. " + name, area("SUP_" + code), 1.6, MONEY), ("Mont. " + name, cash("MONT_" + code), 2.0, MONEY)]
    cols += [("Partic.", cash("MONT_PART"), 2.0, MONEY), ("Budget", cash("Mont_budg"), 2.0, MONEY)]
    detail = Section("detail", 0.95)
    detail.field(0, 0.02, 9.0, 0.45, "MUNICIPAL", size=7, bold=True)
    detail.field(0, 0.02, 9.0, 0.45, "RESP_EX", size=7, bold=True)
    column_fields(detail, 0.47, cols, size=6)
    cols_w = sum(c[2] for c in cols)
    assert cols_w <= width(paper, landscape)
    # The rules end with the last column, "Budget".
    detail.line(0, 0.93, cols_w, 0.93)

    def titles(h, w):
        h.height = 2.6
        column_titles(h, 1.95, cols, size=6)
    # The rows of one activity add up to its all-municipalities (all-technicians) row: the list's
    # totals add those rows alone, which the summary gives as the TOUT_ columns.
    def all_rows_total(source):
        column = re.search(r"\((\w+)", source).group(1)
        return total_of(source.replace(column, "TOUT_" + column))
    # The account by activity and the summary by technician share this template: the heading is
    # the name of the report printed.
    return catalogue_document("Compte rendu par activité", "COMPTE RENDU PAR ACTIVITÉ", paper, landscape, detail,
                              header_extra=titles, heading_field="Titre_rapport", rule_w=cols_w, header_rule=False,
                              report_footer=totals_section(cols, [c[1] for c in cols[2:]], "Total", size=6,
                                                           total=all_rows_total))


def pass_totals(first_x, col_w, count, family, form):
    """The totals of each column of a pass, closing the pass. Like the pass's columns, they are not
    framed: a pass of fewer columns than the page holds leaves the rest blank."""
    foot = Section("group-footer", 0.7)
    foot.label(0, 0.1, first_x, 0.45, "Total", size=7, bold=True, color="#000000")
    for c in range(1, count + 1):
        foot.field(first_x + (c - 1) * col_w, 0.1, col_w, 0.45, form % ("somme(%s%d, PASSE)" % (family, c)),
                   size=5, bold=True, align="right")
    return foot


def by_invoice():
    # Landscape: fifteen invoices across, each column wide enough for the largest total.
    paper, landscape = "A4", True
    page_w = width(paper, landscape)
    ident_w = 4.7
    col_w = (page_w - ident_w) / 15

    def invoices(h, w):
        # The invoices of the pass head every page of it.
        h.height = 2.6
        h.label(0, 1.95, ident_w, 0.5, "Factures", size=7, bold=True)
        for c in range(1, 16):
            h.field(ident_w + (c - 1) * col_w, 1.95, col_w, 0.5, "No_fact%d" % c, size=5, bold=True, align="center")
    # A long work name goes on to a second line.
    detail = Section("detail", 0.75)
    detail.field(0, 0.02, 0.9, 0.45, "Code_Act", size=6)
    detail.field(0.9, 0.02, ident_w - 0.9, 0.7, "Traitement", size=6, wrap=True)
    for c in range(1, 16):
        detail.field(ident_w + (c - 1) * col_w, 0.02, col_w, 0.45, cash("Mont_f_%d" % c), size=5, align="right")
    whole = Section("footer-report", 0.8)
    whole.label(0, 0.2, 5.0, 0.45, "Total de la liste", size=8, bold=True, color="#000000")
    whole.field(5.0, 0.2, 4.0, 0.45, cash("somme(%s)" % " + ".join("Mont_f_%d" % c for c in range(1, 16))), size=8,
                bold=True, align="right")
    return catalogue_document("Détail par facture", "DÉTAIL PAR FACTURE", paper, landscape, detail,
                              groups=[("PASSE", True, None, pass_totals(ident_w, col_w, 15, "Mont_f_", CASH))],
                              header_extra=invoices, report_footer=whole)


def plants_by_type():
    page_w = width("Legal", True)
    ident = [("Type", "Type_plant", 1.6, "left"), ("Propriétaire", "NOM_PROD", 3.6, "left"),
             ("Prop.", "NO_PROP", 0.8, "center"), ("Lot", "LOT", 1.2, "left"), ("Adresse", "Adresse", 3.4, "left"),
             ("Ville", "Ville", 2.8, "left"), ("Prescription", "No_presc", 2.2, "left")]
    ident_w = sum(c[2] for c in ident)
    col_w = (page_w - ident_w) / 20
    detail = Section("detail", 0.5)
    # A long owner, address or town goes on to a further line inside its column, clear of the next.
    column_fields(detail, 0.02, ident, size=7, grown=("NOM_PROD", "Adresse", "Ville"))
    for c in range(1, 21):
        detail.field(ident_w + (c - 1) * col_w, 0.02, col_w, 0.45, "nombre(Nb_plant%d, 0)" % c, size=6, align="right")

    def titles(h, w):
        h.height = 2.6
        column_titles(h, 1.95, ident, size=6)
        # The species of the pass beside the titles, on every page of it.
        for c in range(1, 21):
            h.field(ident_w + (c - 1) * col_w, 1.95, col_w, 0.5, "ESS%d" % c, size=6, bold=True, align="center",
                    framed=True, shaded=True)
    # The list ends with the plants of all its species.
    whole = Section("footer-report", 0.8)
    whole.line(0, 0.1, page_w, 0.1)
    whole.label(0, 0.25, 6.0, 0.45, "Total de la liste — plants", size=8, bold=True, color="#000000")
    every = " + ".join("Nb_plant%d" % c for c in range(1, 21))
    whole.field(6.0, 0.25, 4.0, 0.45, "nombre(somme(%s), 0)" % every, size=8, bold=True, align="right")
    return catalogue_document("Plants par type de plant", "PLANTS PAR TYPE DE PLANT", "Legal", True, detail,
                              groups=[("Passe", True, None, pass_totals(ident_w, col_w, 20, "Nb_plant", "nombre(%s, 0)"))],
                              header_extra=titles, report_footer=whole, header_rule=False)
