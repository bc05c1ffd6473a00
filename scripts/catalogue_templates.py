"""Default templates of the lists, letters, label sheets and works reports of the report catalogue.
Imported by make_report_templates.py; each layout names only columns of its report's statement or
work table (checked by the template columns test)."""
import textwrap
from xml.sax.saxutils import escape

import make_report_templates as base
from make_report_templates import Section

# Printable width (cm) of each paper with 0.635 cm margins.
PAPERS = {"Legal": (21.59, 35.56), "Letter": (21.59, 27.94), "A4": (21.0, 29.7)}
MARGIN = 0.635
SUBTITLE = "Kaldo Forestier — listes et rapports"


def width(paper, landscape):
    w, h = PAPERS[paper]
    return (h if landscape else w) - 2 * MARGIN


def catalogue_document(title, heading, paper, landscape, detail, groups=(), header_extra=None):
    """groups: (column, page_break, header Section or None, footer Section or None)."""
    page_w = width(paper, landscape)
    header = Section("header-page-any", 1.9)
    header.label(0, 0.1, page_w * 0.7, 0.8, heading, size=14, bold=True, color="#1f3d1a")
    header.label(0, 0.95, page_w * 0.7, 0.45, SUBTITLE, size=7, italic=True)
    if header_extra:
        header_extra(header, page_w)
    header.line(0, header.height - 0.2, page_w, header.height - 0.2)
    footer = Section("footer-page-any", 0.7)
    footer.line(0, 0.1, page_w, 0.1)
    footer.label(0, 0.15, page_w * 0.7, 0.45, title, size=7, italic=True)
    group_xml = []
    for column, page_break, g_head, g_foot in groups:
        inner = "".join(s.xml() for s in (g_head, g_foot) if s)
        group_xml.append('<report:group report:group-column="%s" report:group-page-break="%s" '
                         'report:group-sort="ascending">%s</report:group>'
                         % (column, "after-footer" if page_break else "none", inner))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<kexireport>\n'
            ' <report:content xmlns:report="http://kexi-project.org/report/2.0" '
            'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
            'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0">\n'
            '  <report:title>%s</report:title>\n'
            '  <report:page-style report:page-size="%s" report:print-orientation="%s" '
            'fo:margin-top="0.635cm" fo:margin-bottom="0.635cm" fo:margin-left="0.635cm" '
            'fo:margin-right="0.635cm">predefined</report:page-style>\n'
            '  <report:body>\n   %s\n   %s\n   <report:detail>\n   %s\n   %s\n   </report:detail>\n  </report:body>\n'
            ' </report:content>\n</kexireport>\n'
            % (escape(title), paper, "landscape" if landscape else "portrait", header.xml(), footer.xml(),
               "\n".join(group_xml), detail.xml()))


def column_titles(section, y, columns, size=7):
    x = 0.0
    for caption, _, w, align in columns:
        section.label(x, y, w, 0.5, caption, size=size, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                      align=align, framed=True)
        x += w


def column_fields(section, y, columns, size=7, h=0.45):
    x = 0.0
    for _, source, w, align in columns:
        section.field(x, y, w, h, source, size=size, align=align)
        x += w


def plain_list(title, heading, paper, columns, landscape=False, picture=None):
    """One line per record under column titles repeated on each page."""
    row_h = 1.6 if picture else 0.5
    detail = Section("detail", row_h)
    column_fields(detail, 0.02, columns)
    if picture:
        x = sum(c[2] for c in columns)
        detail.image(x + 0.1, 0.05, 1.9, 1.45, picture)
    detail.line(0, row_h - 0.02, width(paper, landscape), row_h - 0.02)

    def titles(h, page_w):
        h.height = 2.6
        column_titles(h, 1.95, columns + ([("Photo", "", 2.0, "left")] if picture else []))
    return catalogue_document(title, heading, paper, landscape, detail, header_extra=titles)


def letter(title, heading, key, paper, address, body, facts):
    """One page per record: a group on the record's key breaking the page after its footer."""
    page_w = width(paper, False)
    head = Section("group-header", 7.2)
    y = 0.3
    for source in address:
        head.field(0, y, 10.0, 0.5, source, size=10, bold=(y == 0.3))
        y += 0.55
    head.label(0, 4.0, page_w, 0.5, "Madame, Monsieur,", size=10, color="#000000")
    # Labels do not wrap: the body is cut into lines here.
    for n, line in enumerate(textwrap.wrap(body, 95)):
        head.label(0, 4.7 + n * 0.5, page_w, 0.5, line, size=10, color="#000000")
    detail = Section("detail", 0.6)
    x = 0.0
    for caption, source, w in facts:
        detail.label(x, 0.05, 2.6, 0.5, caption, size=8)
        detail.field(x + 2.6, 0.05, w, 0.5, source, size=9, bold=True)
        x += 2.6 + w
    foot = Section("group-footer", 3.0)
    foot.label(0, 0.5, page_w, 0.5, "Veuillez agréer, Madame, Monsieur, nos salutations distinguées.", size=10,
               color="#000000")
    foot.line(11.0, 2.3, page_w, 2.3)
    foot.label(11.0, 2.35, page_w - 11.0, 0.45, "Le conseiller forestier", size=8)
    return catalogue_document(title, heading, paper, False, detail, groups=[(key, True, head, foot)])


def labels(title, heading, paper, lines):
    """A sheet of labels: one row of three labels per detail section, fields suffixed _1 to _3."""
    page_w = width(paper, False)
    label_w = page_w / 3
    detail = Section("detail", 3.2)
    for k in range(3):
        y = 0.3
        for n, source in enumerate(lines):
            detail.field(k * label_w + 0.3, y, label_w - 0.6, 0.5, "%s_%d" % (source, k + 1), size=9, bold=(n == 0))
            y += 0.55
    return catalogue_document(title, heading, paper, False, detail)


def works_columns(title, heading, ident, per_pass, values):
    """Works by column groups: a group on PASSE heads each pass with its titles; values are the
    column families printed under each title (Sup_trav, Mont_tra, …)."""
    paper = "Letter"
    page_w = width(paper, False)
    ident_w = sum(c[2] for c in ident)
    col_w = (page_w - 1.6) / per_pass
    head = Section("group-header", 1.6)
    head.label(0, 0.05, 1.6, 0.5, "Travaux", size=7, bold=True)
    head.label(0, 0.55, 1.6, 0.5, "Code", size=7, bold=True)
    for c in range(1, per_pass + 1):
        head.field(1.6 + (c - 1) * col_w, 0.05, col_w, 0.5, "Code_tra%d" % c, size=7, bold=True, align="center")
        head.field(1.6 + (c - 1) * col_w, 0.55, col_w, 0.5, "Code_pro%d" % c, size=6, align="center")
    head.line(0, 1.5, page_w, 1.5)
    detail = Section("detail", 0.55 + 0.45 * len(values))
    x = 0.0
    for _, source, w, align in ident:
        detail.field(x, 0.02, w, 0.45, source, size=7, align=align)
        x += w
    for n, (caption, family) in enumerate(values):
        y = 0.5 + 0.45 * n
        detail.label(0, y, 1.6, 0.45, caption, size=6)
        for c in range(1, per_pass + 1):
            detail.field(1.6 + (c - 1) * col_w, y, col_w, 0.45, "%s%d" % (family, c), size=6, align="right")
    detail.line(0, detail.height - 0.02, page_w, detail.height - 0.02)

    def titles(h, w):
        h.height = 2.6
        column_titles(h, 1.95, ident)
    assert ident_w <= page_w
    return catalogue_document(title, heading, paper, False, detail, groups=[("PASSE", True, head, None)],
                              header_extra=titles)


OWNER = [("No", "NO_ACT", 1.3, "left"), ("Propriétaire", "NOM_PROD", 5.5, "left"), ("Adresse", "ADRESSE", 5.0, "left"),
         ("Municipalité", "MUNICIP", 3.6, "left"), ("Code postal", "CODE_POST", 1.8, "left"),
         ("Téléphone", "TEL_RES", 2.6, "left")]
LOT_IDENT = [("Propriétaire", "NOM_PROD", 4.6, "left"), ("Prop.", "NO_PROP", 1.0, "left"),
             ("Unité", "UNITE_C", 1.8, "left"), ("Rang", "RANG", 1.8, "left"), ("Lot", "LOT", 1.8, "left")]
MONEY = "right"


def all_templates():
    yield "rap_prod.rtm", plain_list("Liste des propriétaires", "LISTE DES PROPRIÉTAIRES", "Legal", OWNER)
    yield "rap_jour.rtm", plain_list("Abonnés au journal", "PROPRIÉTAIRES ABONNÉS AU JOURNAL", "Legal",
                                     OWNER[:5] + [("Courriel", "EMAIL", 2.6, "left")])
    yield "Lettre_1.rtm", letter("Lettre aux propriétaires", "", "NO_ACT", "Legal",
                                 ["NOM_PROD", "ADRESSE", "MUNICIP", "CODE_POST"],
                                 "Nous vous écrivons au sujet de votre dossier de producteur forestier. "
                                 "N'hésitez pas à communiquer avec votre conseiller pour toute question.",
                                 [("No d'acte", "NO_ACT", 2.0), ("Téléphone", "TEL_RES", 3.0)])
    yield "Etiquet_1.rtm", labels("Étiquettes des propriétaires", "", "Legal",
                                  ["NOM_PROD", "ADRESSE", "MUNICIP", "CODE_POST"])
    lot = [("No", "NO_ACT", 1.1, "left"), ("Prop.", "NO_PROP", 1.0, "left"), ("Propriétaire", "NOM_PROD", 4.4, "left"),
           ("Municipalité", "NOM_MUNIC", 3.0, "left"), ("Cadastre", "NOM_CADAS", 2.4, "left"),
           ("Lots", "Liste_lot", 2.6, "left"), ("Sup. T", "Sup_t_t", 1.6, MONEY), ("Sup. prod.", "Sup_t_p", 1.6, MONEY)]
    yield "rap_prop.rtm", plain_list("Liste des lots", "LISTE DES LOTS", "Legal", lot, picture="Vue_lot")
    yield "rap_conv.rtm", plain_list("Conventions des lots", "CONVENTIONS DES LOTS", "Legal",
                                     lot[:5] + [("Début", "DATE_DEB_C", 2.3, "left"), ("Fin", "DATE_FIN_C", 2.3, "left"),
                                                ("Signée le", "DATE_SIGN", 2.3, "left")])
    yield "Lettre_2.rtm", letter("Renouvellement de convention", "", "ID_PROP", "Legal",
                                 ["NOM_PROD", "ADRESSE", "CODE_POST"],
                                 "La convention d'aménagement de votre lot arrive à échéance. Nous vous invitons "
                                 "à la renouveler auprès de votre conseiller forestier.",
                                 [("Lots", "Liste_lot", 4.0), ("Fin", "DATE_FIN_C", 2.5)])
    yield "Etiquet_2.rtm", labels("Étiquettes des dossiers de lots", "", "Legal",
                                  ["NOM_PROD", "NO_ACT", "NO_PROP", "NOM_MUNIC", "Liste_lot"])
    yield "rap_action.rtm", plain_list("Certificats de parts", "CERTIFICATS DE PARTS", "Legal",
                                       OWNER[:2] + [("Certificat", "NO_CERT", 2.5, "left"),
                                                    ("Émis le", "DATE_EMIS", 2.5, "left"),
                                                    ("Parts", "NB_ACT", 1.5, MONEY), ("Valeur", "VALEUR", 2.0, MONEY),
                                                    ("Type", "TYPE_ACT", 2.5, "left")])
    yield "rap_peup.rtm", plain_list("Liste des peuplements", "LISTE DES PEUPLEMENTS", "Legal",
                                     OWNER[:2] + [("Prop.", "NO_PROP", 1.0, "left"), ("Peup.", "NO_PEUP", 1.4, "left"),
                                                  ("Appellation", "NOM_P", 4.0, "left"),
                                                  ("Sup.", "SUPERF", 1.5, MONEY), ("Densité", "DENSITE", 1.5, "left"),
                                                  ("Hauteur", "HAUT", 1.5, "left"), ("Âge", "AGE", 1.5, "left")])
    presc = [("Prescription", "NO_PRESC", 2.6, "left"), ("Propriétaire", "NOM_PROD", 4.4, "left"),
             ("Municipalité", "NOM_MUNIC", 3.0, "left"), ("Code", "CODE_INT", 1.0, "left"),
             ("Traitement", "TRAITEMENT", 4.6, "left"), ("Sup.", "SUPERF_P", 1.4, MONEY), ("Prog.", "PROGRAM", 1.6, "left"),
             ("État", "ETAT", 1.0, "left")]
    yield "rap_pres.rtm", plain_list("Liste des prescriptions", "LISTE DES PRESCRIPTIONS", "Legal", presc)
    yield "Lettre_p.rtm", letter("Participation du propriétaire", "", "NO_PRESC", "Legal",
                                 ["NOM_PROD", "ADRESSE", "CODE_POST"],
                                 "Les travaux prescrits sur votre lot demandent votre participation. "
                                 "Voici les travaux de la prescription :",
                                 [("Prescription", "NO_PRESC", 3.0), ("Travaux", "TRAITEMENT", 6.0),
                                  ("Sup.", "SUPERF_P", 1.5)])
    yield "Lettre_3.rtm", letter("Travaux facturés", "", "NO_PRESC", "Legal",
                                 ["NOM_PROD", "ADRESSE", "CODE_POST"],
                                 "Les travaux suivants, exécutés sur votre propriété, ont été facturés :",
                                 [("Facture", "NO_FACT", 2.2), ("Activité", "CODE_ACT", 1.5),
                                  ("Sup.", "SUPERFICIE", 1.5), ("Taux", "TAUX", 1.5)])
    yield "rap_exec.rtm", plain_list("Rapports d'exécution", "RAPPORTS D'EXÉCUTION", "Legal",
                                     [("Prescription", "NO_PRESC", 2.6, "left"), ("Rap.", "NO_RAP", 0.8, "left"),
                                      ("Propriétaire", "NOM_PROD", 4.4, "left"),
                                      ("Municipalité", "NOM_MUNIC", 3.0, "left"), ("Code", "CODE_INT", 1.0, "left"),
                                      ("Traitement", "TRAITEMENT", 4.2, "left"), ("Sup.", "SUPERFICIE", 1.4, MONEY),
                                      ("État", "ETAT", 0.9, "left"), ("Facture", "NO_FACT", 1.9, "left")])
    works = LOT_IDENT + [("Municipalité", "Nom_munic", 3.0, "left"), ("Prescription", "No_presc", 2.6, "left"),
                         ("Resp.", "Resp", 2.0, "left"), ("État", "Etat", 0.9, "left")]
    values = [("Sup.", "Sup_trav"), ("Montant", "Mont_tra")]
    yield "rap_trav1.rtm", works_columns("Suivi des travaux", "SUIVI DES TRAVAUX", works, 15, values)
    yield "rap_trav6.rtm", works_columns("Travaux en cours", "TRAVAUX EN COURS", works, 15, values)
    yield "rap_trav7.rtm", works_columns(
        "Travaux prévus au plan d'aménagement", "PRÉVUS AU PLAN D'AMÉNAGEMENT",
        LOT_IDENT + [("Peuplement", "No_presc", 3.0, "left"), ("Programme", "Program", 2.0, "left"),
                     ("Date du plan", "Date_paf", 2.2, "left")], 15, [("Sup.", "Sup_trav")])
    yield "rap_trav9.rtm", works_columns(
        "Suivi comparatif", "SUIVI COMPARATIF",
        LOT_IDENT + [("Municipalité", "Nom_munic", 3.0, "left"), ("Prescription", "No_presc", 2.6, "left"),
                     ("Ligne", "No_ligne", 1.0, "left")], 5,
        [("Prescrit", "Sup_trav"), ("Facturé", "Sup_fact"), ("Exécuté", "Sup_exec")])
    yield "rap_trav2.rtm", plain_list("Sommaire par no. de producteur", "SOMMAIRE PAR NO. DE PRODUCTEUR", "Letter",
                                      [("No", "No_act", 1.4, "left"), ("Propriétaire", "Nom_prod", 6.0, "left"),
                                       ("Facturé", "Mont_fact", 3.0, MONEY), ("Exécuté", "Mont_exec", 3.0, MONEY),
                                       ("En cours", "Mont_cours", 3.0, MONEY), ("Total", "Mont_total", 3.5, MONEY)])
    yield "rap_trav4.rtm", summary_by_activity()
    yield "rap_trav5.rtm", by_invoice()
    yield "rap_pl1.rtm", plants_by_type()
    yield "rap_pl2.rtm", plain_list("Plants facturés par code de stock", "PLANTS FACTURÉS PAR CODE DE STOCK", "Legal",
                                    [("Stock", "NO_STOCK", 2.0, "left"), ("Essence", "ESSENCE", 3.0, "left"),
                                     ("Type", "TYPE_PLANT", 2.0, "left"), ("Propriétaire", "NOM_PROD", 6.0, "left"),
                                     ("Prescription", "NO_PRESC", 3.0, "left"), ("Plants", "QUANTITE_P", 2.0, MONEY),
                                     ("Pépinière", "PEPINIERE", 4.0, "left"), ("Municipalité", "NOM_MUNIC", 4.0, "left")],
                                    landscape=True)
    yield "rap_hp1.rtm", plain_list("Historique de parcelle", "HISTORIQUE DE PARCELLE", "Letter",
                                    [("Propriétaire", "Nom_prod", 3.6, "left"), ("Prop.", "No_prop", 0.9, "left"),
                                     ("Lot", "Lot", 1.3, "left"), ("Prescription", "No_presc", 2.4, "left"),
                                     ("Parc.", "No_parc", 1.0, "left"), ("Sup.", "Sup_parc", 1.1, MONEY),
                                     ("Act.", "Code_act", 1.1, "left"), ("Travaux", "Code_trav", 1.6, "left"),
                                     ("Exéc.", "Sup_exec", 1.3, MONEY), ("Taux", "Taux", 1.2, MONEY),
                                     ("Montant", "Montant", 1.8, MONEY), ("État", "Etat", 0.9, "left"),
                                     ("Municipalité", "Nom_munic", 2.1, "left")])


def summary_by_activity():
    """RT4 by municipality and RT8 by technician share it: the row shows whichever it has.
    F invoiced, E executed, C in progress, P programmed, T total."""
    cols = [("Activité", "CODE_ACT", 1.3, "left"), ("Traitement", "TRAITEMENT", 3.4, "left"),
            ("Sup. F", "SUP_FACT", 1.15, MONEY), ("Mont. F", "MONT_FACT", 1.4, MONEY),
            ("Sup. E", "SUP_EXEC", 1.15, MONEY), ("Mont. E", "MONT_EXEC", 1.4, MONEY),
            ("Sup. C", "SUP_COURS", 1.15, MONEY), ("Mont. C", "MONT_COURS", 1.4, MONEY),
            ("Sup. P", "SUP_PROG", 1.15, MONEY), ("Mont. P", "MONT_PROG", 1.4, MONEY),
            ("Sup. T", "SUP_TOTAL", 1.15, MONEY), ("Mont. T", "MONT_TOTAL", 1.4, MONEY),
            ("Partic.", "MONT_PART", 1.4, MONEY), ("Budget", "Mont_budg", 1.4, MONEY)]
    detail = Section("detail", 0.95)
    detail.field(0, 0.02, 9.0, 0.45, "MUNICIPAL", size=7, bold=True)
    detail.field(0, 0.02, 9.0, 0.45, "RESP_EX", size=7, bold=True)
    column_fields(detail, 0.47, cols, size=6)
    detail.line(0, 0.93, width("A4", False), 0.93)

    def titles(h, w):
        h.height = 2.6
        column_titles(h, 1.95, cols, size=6)
    return catalogue_document("Compte rendu par activité", "COMPTE RENDU PAR ACTIVITÉ", "A4", False, detail,
                              header_extra=titles)


def by_invoice():
    page_w = width("A4", False)
    col_w = (page_w - 5.0) / 15
    head = Section("group-header", 0.7)
    head.label(0, 0.1, 5.0, 0.5, "Factures", size=7, bold=True)
    for c in range(1, 16):
        head.field(5.0 + (c - 1) * col_w, 0.1, col_w, 0.5, "No_fact%d" % c, size=5, bold=True, align="center")
    detail = Section("detail", 0.5)
    detail.field(0, 0.02, 1.0, 0.45, "Code_Act", size=6)
    detail.field(1.0, 0.02, 4.0, 0.45, "Traitement", size=6)
    for c in range(1, 16):
        detail.field(5.0 + (c - 1) * col_w, 0.02, col_w, 0.45, "Mont_f_%d" % c, size=5, align="right")
    return catalogue_document("Détail par facture", "DÉTAIL PAR FACTURE", "A4", False, detail,
                              groups=[("PASSE", True, head, None)])


def plants_by_type():
    page_w = width("Legal", True)
    ident = [("Type", "Type_plant", 1.6, "left"), ("Propriétaire", "NOM_PROD", 3.6, "left"),
             ("Prop.", "NO_PROP", 0.8, "left"), ("Lot", "LOT", 1.2, "left"), ("Adresse", "Adresse", 3.0, "left"),
             ("Ville", "Ville", 2.2, "left"), ("Prescription", "No_presc", 2.2, "left")]
    ident_w = sum(c[2] for c in ident)
    col_w = (page_w - ident_w) / 20
    head = Section("group-header", 0.7)
    for c in range(1, 21):
        head.field(ident_w + (c - 1) * col_w, 0.1, col_w, 0.5, "ESS%d" % c, size=6, bold=True, align="center")
    detail = Section("detail", 0.5)
    column_fields(detail, 0.02, ident, size=6)
    for c in range(1, 21):
        detail.field(ident_w + (c - 1) * col_w, 0.02, col_w, 0.45, "Nb_plant%d" % c, size=6, align="right")

    def titles(h, w):
        h.height = 2.6
        column_titles(h, 1.95, ident, size=6)
    return catalogue_document("Plants par type de plant", "PLANTS PAR TYPE DE PLANT", "Legal", True, detail,
                              groups=[("Passe", True, head, None)], header_extra=titles)
