"""Default templates of the field-visit forms, lists and letters and of the engineer's tax report,
on letter paper. Built with the pieces of make_report_templates; the visit letters (L_visit<k>)
are installed in the data root itself, the others under RTM."""
from make_report_templates import Section, document, group, owner_block, lot_block, page_style, report_xml, WIDTH, \
    LANDSCAPE_WIDTH

ORG = "Agence de mise en valeur des forêts privées"
TABLE_ROW = 0.42


def letter_paper(text):
    return text.replace('report:page-size="Legal"', 'report:page-size="Letter"')


def table(d, y, columns, rows, x0=0.0):
    """A small table: rows of TABLE_ROW, 7-point text."""
    return d.table(y, columns, rows, row_h=TABLE_ROW, size=7, head_h=0.45, x0=x0)


def visit_form():
    d = Section("detail", 24.0)
    y = owner_block(d, 0.0)
    y = lot_block(d, y, mrc=False)
    d.image(0, y, 11.0, 6.2, "Vue_presc")
    d.band(y, "SITE", x=11.4, w=WIDTH - 11.4)
    sy = y + 0.65
    for caption, source in [("Relief", "RELIEF"), ("Texture", "TEXTURE"), ("Profondeur", "PROFOND"),
                            ("Pierrosité", "PIERRER"), ("Drainage", "DRAINAGE"), ("Arbres rés.", "ARB_RES"),
                            ("Densité", "DENS_T"), ("Classe", "CLASSE_S"), ("Altitude", "ALTITUDE")]:
        d.pair(11.4, sy, caption, source, label_w=2.4, value_w=WIDTH - 13.8)
        sy += 0.55
    y += 6.5
    d.band(y, "TRAVAUX RÉALISÉS", w=11.4)
    d.band(y, "PLANTS", x=11.6, w=WIDTH - 11.6)
    works = [("Activité", "CODE_ACT{i}", 2.0, "left"), ("Traitement", "CODE_TRA{i}", 2.6, "left"),
             ("Sup. (ha)", "nombre(UNITE{i}, 2)", 1.9, "right"), ("Année", "ETAT{i}", 1.4, "center"),
             ("Prescription", "NO_PRESC{i}", 3.5, "left")]
    table(d, y + 0.6, works, range(1, 11))
    plants = [("Essence", "ESS{i}", 2.4, "left"), ("Nombre", "nombre(NB_PLANT{i}, 0)", 2.0, "right"),
              ("Type", "TYPE{i}", 2.0, "center"), ("Densité", "nombre(DENSITE{i}, 0)", 2.3, "right")]
    table(d, y + 0.6, plants, range(1, 11), x0=11.6)
    y += 0.6 + 0.45 + 10 * TABLE_ROW + 0.3
    d.band(y, "VISITES PRÉCÉDENTES")
    visits = [("Date", "DATE_VIS{i}", 3.0, "left"), ("Survie (%)", "POUR_SV{i}", 3.0, "right"),
              ("Hauteur moy.", "HAUTEUR{i}", 3.5, "right"), ("Pousse ann.", "POUSS_ANN{i}", 3.5, "right"),
              ("Coefficient de distribution", "STOCKING{i}", WIDTH - 13.0, "right")]
    y = table(d, y + 0.6, visits, range(1, 6)) + 0.3
    # The visit to come, filled in by hand on the parcel.
    d.band(y, "VISITE DU  ______ / ______ / ____________")
    d.label(0, y + 0.7, WIDTH, 0.5, "Technicien : ______________________   Survie : ______ %   "
            "Hauteur : ______ m   Pousse annuelle : ______ cm   Compétition : ______________", size=8)
    return letter_paper(document("Formulaire de visite terrain", "FORMULAIRE DE VISITE TERRAIN", ORG, d))


def visit_detailed():
    d = Section("detail", 2.2)
    d.field(0, 0.05, 8.0, 0.5, "NOM_PROD", size=9, bold=True)
    d.pair(8.2, 0.05, "Propriété", "NO_PROP", label_w=1.8, value_w=1.2)
    d.pair(11.4, 0.05, "Parcelle", "NO_PARC", label_w=1.6, value_w=1.4)
    d.pair(14.6, 0.05, "Municipalité", "MUN_NOM", label_w=2.2, value_w=3.5)
    d.pair(0, 0.6, "Rang", "RANG_NOM", label_w=1.4, value_w=5.0)
    d.pair(6.6, 0.6, "Lot", "LOT1", label_w=1.0, value_w=2.0)
    d.pair(9.8, 0.6, "Tél.", "TELR_PROD", label_w=1.0, value_w=3.0)
    d.pair(14.0, 0.6, "Sup. (ha)", "nombre(SUPERF_P, 2)", label_w=1.8, value_w=2.0)
    # Each work: its code, its area (right-aligned) and, apart from it, its state.
    for i in range(1, 6):
        d.field((i - 1) * 4.06, 1.15, 1.4, 0.45, "CODE_ACT%d" % i, size=7)
        d.field((i - 1) * 4.06 + 1.4, 1.15, 1.6, 0.45, "nombre(UNITE%d, 2)" % i, size=7, align="right")
        d.field((i - 1) * 4.06 + 3.2, 1.15, 0.8, 0.45, "ETAT%d" % i, size=7, align="center")
    d.pair(0, 1.6, "Dernière visite", "DATE_VIS1", label_w=2.6, value_w=3.0)
    d.pair(6.0, 1.6, "Survie (%)", "POUR_SV1", label_w=2.0, value_w=1.6)
    d.line(0, 2.15, WIDTH, 2.15)
    return letter_paper(document("Liste détaillée des visites terrain", "VISITES TERRAIN - LISTE DÉTAILLÉE", ORG, d))


def visit_summary():
    columns = [("Propriétaire", "NOM_PROD", 5.6, "left"), ("Prop.", "NO_PROP", 1.1, "center"),
               ("Parc.", "NO_PARC", 1.1, "center"), ("Municipalité", "MUN_NOM", 3.6, "left"),
               ("Lot", "LOT1", 1.8, "left"), ("Tenure", "TENURE", 1.3, "center"),
               ("Visite", "DATE_VIS1", 2.1, "left"), ("Type de visite", "TYPE_RAP", 3.7, "left")]
    d = Section("detail", 0.5)
    x = 0.0
    for _, source, w, align in columns:
        d.field(x, 0, w, 0.5, source, size=7, align=align, framed=True)
        x += w

    def heading(h):
        h.height = 2.6
        cx = 0.0
        for caption, _, w, align in columns:
            h.label(cx, 2.0, w, 0.55, caption, size=7, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                    align=align, framed=True)
            cx += w
    return letter_paper(document("Liste sommaire des visites terrain", "VISITES TERRAIN - LISTE SOMMAIRE", ORG, d,
                                 heading))


# Letters: the agency's letterhead, the date, the addressee and the signature of the accredited
# forest engineer, on letter paper, without a list's header or footer.
LETTER_MARGINS = (1.5, 1.5, 2.0, 2.0)
LETTER_W = 21.59 - 2 * 2.0


def letterhead():
    head = Section("header-page-any", 2.6)
    head.field(0, 0.0, LETTER_W, 0.6, "Constante.NOM_CIE", size=13, bold=True)
    head.field(0, 0.65, LETTER_W, 0.45, "Constante.ADRESSE", size=9)
    head.field(0, 1.1, 6.0, 0.45, "Constante.CODE_POSTE", size=9)
    head.label(7.0, 1.1, 2.3, 0.45, "Téléphone :", size=9, color="#000000")
    head.field(9.4, 1.1, 5.0, 0.45, "Constante.TELEPHONE", size=9)
    head.line(0, 1.8, LETTER_W, 1.8)
    return head


def signature(d, y):
    d.label(0, y, LETTER_W, 0.5, "Veuillez agréer, Madame, Monsieur, nos salutations distinguées.", size=10,
            color="#000000")
    d.line(LETTER_W - 7.5, y + 2.3, LETTER_W, y + 2.3)
    d.field(LETTER_W - 7.5, y + 2.4, 7.5, 0.5, "Constante.NOM_TRANS", size=10)
    d.label(LETTER_W - 7.5, y + 2.9, 7.5, 0.45, "Ingénieur forestier", size=9, color="#000000")
    d.field(LETTER_W - 7.5, y + 3.35, 7.5, 0.45, "Constante.NOM_CIE", size=9)


def letter_document(title, d):
    """One letter per row, each on its own page."""
    d.height = 23.5
    return report_xml(title, page_style("Letter", margins=LETTER_MARGINS), [letterhead()], [], d)


def visit_letter(k):
    d = Section("detail", 23.5)
    d.field(LETTER_W - 7.0, 0.2, 7.0, 0.5, "DATE_LETTRE", size=10, align="right")
    d.field(0, 1.2, 10.0, 0.5, "NOM_PROD", size=10, bold=True)
    d.field(0, 1.7, 10.0, 0.5, "ADR_PROD", size=10)
    d.field(0, 2.2, 10.0, 0.5, "VIL_PROD", size=10)
    d.field(0, 2.7, 4.0, 0.5, "CODE_PROD", size=10)
    d.label(0, 4.0, 2.0, 0.5, "Objet :", size=10, bold=True, color="#000000")
    d.field(2.0, 4.0, 12.0, 0.5, "TYPE_RAP", size=10, bold=True)
    d.label(0, 5.0, LETTER_W, 0.5, "Madame, Monsieur,", size=10, color="#000000")
    d.label(0, 5.8, LETTER_W, 0.5, "Lors de notre visite de votre propriété, nous avons constaté l'état des travaux",
            size=10, color="#000000")
    d.label(0, 6.3, LETTER_W, 0.5, "réalisés sur la parcelle indiquée ci-dessous.", size=10, color="#000000")
    d.pair(0, 7.1, "Propriété", "NO_PROP", label_w=3.0, value_w=3.0)
    d.pair(0, 7.7, "Parcelle", "NO_PARC", label_w=3.0, value_w=3.0)
    d.pair(0, 8.3, "Date de visite", "DATE_VIS1", label_w=3.0, value_w=3.0)
    d.pair(0, 8.9, "Technicien", "TECHNICIEN", label_w=3.0, value_w=8.0)
    d.label(0, 9.7, 3.0, 0.5, "Remarques", size=8)
    d.text(0, 10.2, LETTER_W, 4.0, "REMARQUE", size=10)
    signature(d, 15.0)
    return letter_document("Lettre de visite %d" % k, d)


def tax_report(new_rules):
    # Landscape: every amount column shows the largest total whole, and a work's name fits its line.
    page_w = LANDSCAPE_WIDTH["Letter"]
    if new_rules:
        # Titles of two words on two lines: the narrow columns show them whole.
        columns = [("Prop.", "NO_PROP", 0.9, "center"), ("Matricule", "MATRICULE", 2.4, "left"),
                   ("Act.", "CODE_ACT", 1.0, "left"), ("Travail", "TRAVAIL", 5.4, "left"),
                   ("Unité", "nombre(UNITE, 2)", 1.8, "right"), ("Taux\ntech.", "monnaie(TAUX_TECH)", 2.2, "right"),
                   ("Taxe\ntech.", "nombre(TAXE_TECH, 3)", 1.5, "right"),
                   ("Total\ntech.", "monnaie(TOTTX_TECH)", 2.4, "right"),
                   ("Taux\nexéc.", "monnaie(TAUX_EXE)", 2.2, "right"),
                   ("Taxe\nexéc.", "nombre(TAXE_EXE, 3)", 1.5, "right"),
                   ("Total\nexéc.", "monnaie(TOTTX_EXE)", 2.4, "right"), ("Montant", "monnaie(MONTANT)", 2.6, "right")]
        summed = ["TOTTX_TECH", "TOTTX_EXE", "MONTANT"]
    else:
        columns = [("Prop.", "NO_PROP", 1.0, "center"), ("Matricule", "MATRICULE", 2.6, "left"),
                   ("Act.", "CODE_ACT", 1.2, "left"), ("Travail", "TRAVAIL", 8.0, "left"),
                   ("Unité", "nombre(UNITE, 2)", 1.8, "right"), ("Taux AF", "monnaie(TAUX_AF)", 2.4, "right"),
                   ("Taux SF", "monnaie(TAUX_SF)", 2.4, "right"), ("Date", "DATE_RAP", 2.2, "center"),
                   ("Montant", "monnaie(MONTANT)", 3.0, "right")]
        summed = ["MONTANT"]
    assert sum(c[2] for c in columns) <= page_w + 0.01
    # One group, on the owner: the engine closes and reopens every group when any changes.
    owner = Section("group-header", 1.2)
    owner.field(0, 0.1, 8.0, 0.5, "NOM_PROD", size=9, bold=True)
    owner.pair(8.2, 0.1, "No", "NO_ACT", label_w=0.8, value_w=1.4)
    owner.field(10.6, 0.1, 9.7, 0.5, "ADRESSE", size=8)
    owner.pair(0, 0.6, "Municipalité", "MUNICIPA", label_w=2.2, value_w=5.6)
    owner.pair(8.2, 0.6, "Cadastre", "CADASTRE", label_w=1.6, value_w=5.0)
    # Two lines to a row: a work's name goes on under its start rather than being cut.
    d = Section("detail", 0.7)
    x = 0.0
    for _, source, w, align in columns:
        d.field(x, 0, w, 0.7, source, size=7, align=align, framed=True, wrap=(source == "TRAVAIL"), valign="center")
        x += w

    def totals(section, caption, group_columns):
        x = 0.0
        section.label(0, 0.1, 6.0, 0.5, caption, size=8, bold=True, color="#000000")
        for _, source, w, align in columns:
            column = source[source.index("(") + 1:-1] if "(" in source else source
            if column in summed:
                inner = "somme(%s%s)" % (column, "".join(", " + g for g in group_columns))
                section.field(x, 0.1, w, 0.5, "monnaie(%s)" % inner, size=7, bold=True, align="right", framed=True)
            x += w
    owner_foot = Section("group-footer", 3.4)
    totals(owner_foot, "Total du propriétaire", ["NO_ACT"])
    owner_foot.line(page_w - 9.3, 2.4, page_w, 2.4)
    owner_foot.field(page_w - 9.3, 2.45, 9.3, 0.45, "Constante.NOM_TRANS", size=8)
    owner_foot.label(page_w - 9.3, 2.9, 9.3, 0.45, "Ingénieur forestier", size=7)
    whole = Section("footer-report", 0.9)
    totals(whole, "Total du rapport", [])

    def heading(h):
        h.height = 3.3
        h.label(0, 1.7, 2.0, 0.45, "Période du", size=8)
        h.field(2.0, 1.7, 2.6, 0.45, "PERIODE_DEBUT", size=8, bold=True)
        h.label(4.8, 1.7, 0.8, 0.45, "au", size=8)
        h.field(5.6, 1.7, 2.6, 0.45, "PERIODE_FIN", size=8, bold=True)
        cx = 0.0
        for caption, _, w, align in columns:
            h.label(cx, 2.35, w, 0.85, caption, size=7, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                    align=align, framed=True)
            cx += w
    rules = "règles depuis 2014" if new_rules else "règles avant 2014"
    return document("Rapport de l'ingénieur forestier (%s)" % rules, "RAPPORT DE L'INGÉNIEUR FORESTIER",
                    "Remboursement des taxes foncières - " + rules, d, heading,
                    groups=[group("NO_ACT", owner, owner_foot, "after-footer")],
                    paper="Letter", footer_extra=whole, landscape=True)


def tax_letter():
    d = Section("detail", 23.5)
    d.field(LETTER_W - 7.0, 0.2, 7.0, 0.5, "DATE_LETTRE", size=10, align="right")
    d.field(0, 1.2, 10.0, 0.5, "NOM_PROD", size=10, bold=True)
    d.field(0, 1.7, 10.0, 0.5, "ADRESSE", size=10)
    d.field(0, 2.2, 10.0, 0.5, "VILLE", size=10)
    d.field(0, 2.7, 4.0, 0.5, "CODE_POST", size=10)
    d.label(0, 4.0, LETTER_W, 0.5, "Objet : Remboursement des taxes foncières", size=10, bold=True, color="#000000")
    d.label(0, 5.0, LETTER_W, 0.5, "Madame, Monsieur,", size=10, color="#000000")
    d.label(0, 5.8, LETTER_W, 0.5, "Nous certifions que les travaux suivants ont été réalisés sur votre propriété.",
            size=10, color="#000000")
    d.pair(0, 6.8, "Propriété", "NO_PROP", label_w=3.5, value_w=3.0)
    d.pair(0, 7.4, "Matricule", "MATRICULE", label_w=3.5, value_w=6.0)
    d.pair(0, 8.0, "Travail", "TRAVAIL", label_w=3.5, value_w=14.0)
    d.pair(0, 8.6, "Quantité", "nombre(UNITE, 2)", label_w=3.5, value_w=3.0)
    d.pair(0, 9.2, "Montant admissible", "monnaie(MONTANT)", label_w=3.5, value_w=3.5, bold=True)
    d.label(0, 9.9, 2.0, 0.5, "Période du", size=8)
    d.field(2.0, 9.9, 2.6, 0.5, "PERIODE_DEBUT", size=8)
    d.label(4.8, 9.9, 0.8, 0.5, "au", size=8)
    d.field(5.6, 9.9, 2.6, 0.5, "PERIODE_FIN", size=8)
    signature(d, 11.5)
    return letter_document("Lettre de remboursement de taxes", d)


def templates():
    yield "visit_1.rtm", visit_form()
    yield "visit_2.rtm", visit_detailed()
    yield "visit_3.rtm", visit_summary()
    for k in range(1, 4):
        yield "L_visit%d.rtm" % k, visit_letter(k)
    yield "rap_tax1.rtm", tax_report(False)
    yield "rap_tax2.rtm", tax_report(True)
    yield "Lettre_t.rtm", tax_letter()
