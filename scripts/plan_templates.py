"""Default templates of the management-plan pages (paf_<page><model>.rtm and paf_t*.rtm). The report
window lays the list pages (stands, works, annexes) out once per property of the run, its rows in
stand-number order: the page header names that property and the report footer closes it with its
totals."""
from make_report_templates import Section, document, group, WIDTH

PLAN = "PLAN D'AMÉNAGEMENT FORESTIER"


def plan_owner(title):
    d = Section("detail", 30.0)
    d.label(0, 0.3, WIDTH, 1.0, PLAN, size=20, bold=True, color="#1f3d1a", align="center")
    d.image(2.15, 1.8, 16.0, 12.0, "Vue_presc")
    y = 14.5
    d.band(y, "PROPRIÉTAIRE")
    y += 0.8
    for caption, source in [("Nom", "NOM"), ("Adresse", "ADRESSE"), ("Municipalité", "VILLE"),
                            ("Code postal", "CODE_POST"), ("Téléphone", "TEL_RES"), ("Tél. bureau", "TEL_BUR"),
                            ("Représentant", "REPRESENT"), ("No de producteur", "NO_PRODUCT")]:
        d.pair(0, y, caption, source, label_w=3.5, value_w=10.0, bold=(source == "NOM"))
        y += 0.6
    y += 0.3
    d.band(y, "PLAN")
    y += 0.8
    d.pair(0, y, "No d'acte", "NO_ACT", label_w=3.5, value_w=4.0)
    d.pair(10.0, y, "No propriété", "NO_PROP", label_w=3.0, value_w=4.0)
    y += 0.6
    d.pair(0, y, "No du plan", "No_paf", label_w=3.5, value_w=4.0)
    d.pair(10.0, y, "Date du plan", "DATE_PAF", label_w=3.0, value_w=4.0)
    return document(title, PLAN, "Page de présentation", d)


def plan_property(title):
    d = Section("detail", 30.0)
    d.field(0, 0, 12.0, 0.6, "NOM", size=11, bold=True)
    d.pair(12.6, 0, "No propriété", "NO_PROP", label_w=3.0, value_w=4.7)
    y = 0.9
    d.band(y, "DESCRIPTION DE LA PROPRIÉTÉ")
    y += 0.8
    for left, right in [(("MRC", "NOM_MRC"), ("Municipalité", "NOM_MUNI")),
                        (("Cadastre", "NOM_CADAS"), ("Rang", "NOM_RANG")),
                        (("Lot", "LOT"), ("Lots de la propriété", "Liste_lot")),
                        (("Tenure", "Tenure"), ("Unité d'évaluation", "UNITE_EVAL")),
                        (("Feuillet", "Feuillet"), ("Photo", "Photo")),
                        (("Début du plan", "Date_debut"), ("Fin de validité", "Date_valid"))]:
        d.pair(0, y, left[0], left[1], label_w=3.0, value_w=6.5)
        d.pair(10.0, y, right[0], right[1], label_w=3.5, value_w=6.8)
        y += 0.6
    y += 0.2
    d.band(y, "SUPERFICIES (ha)")
    y += 0.8
    x = 0.0
    for caption, source in [("Boisée", "Superf_b"), ("Agricole", "Superf_a"), ("Autre", "Superf_r"),
                            ("Productive", "Superf_p"), ("Totale", "Superf_t")]:
        d.label(x, y, 4.06, 0.5, caption, align="center", framed=True)
        d.field(x, y + 0.5, 4.06, 0.6, "nombre(%s, 2)" % source, align="center", framed=True,
                bold=(source == "Superf_t"))
        x += 4.06
    y += 1.5
    d.band(y, "OBJECTIFS DU PROPRIÉTAIRE")
    y += 0.8
    # The owner's six objectives are texts of his own: each under its number, none under a kind
    # of production it may not be.
    for n, source in enumerate(["Prod_for", "Objectif2", "Prod_arb", "Prod_acer", "Prod_faun", "Prod_recr"], 1):
        d.pair(0, y, "Objectif %d" % n, source, label_w=5.0, value_w=15.3)
        y += 0.55
    d.text(0, y, WIDTH, 2.4, "Rem_obj")
    y += 2.6
    d.band(y, "PHOTOGRAPHIES ET CARTES")
    y += 0.8
    d.image(0, y, 10.0, 7.0, "Vue_presc")
    d.image(10.3, y, 10.0, 7.0, "Vue_image2")
    d.image(0, y + 7.3, 10.0, 7.0, "Vue_image3")
    d.image(10.3, y + 7.3, 10.0, 7.0, "Vue_image4")
    d.height = y + 14.5
    return document(title, PLAN, "Description de la propriété", d)


def plan_texts(title):
    d = Section("detail", 29.0)
    d.field(0, 0, 12.0, 0.6, "NOM_PROD", size=11, bold=True)
    d.pair(12.6, 0, "No propriété", "NO_PROP", label_w=3.0, value_w=4.7)
    y = 0.9
    d.band(y, "CONSEILLERS")
    y += 0.8
    d.pair(0, y, "Organisme", "NOM_CIE", label_w=3.0, value_w=7.0)
    d.pair(10.3, y, "Ingénieur forestier", "ING_FOR", label_w=3.5, value_w=6.5)
    y += 0.6
    d.pair(0, y, "Adresse", "ADRES_CIE", label_w=3.0, value_w=7.0)
    d.pair(10.3, y, "Technicien", "Tech_for", label_w=3.5, value_w=6.5)
    y += 0.9
    d.band(y, "OBJECTIFS ET REMARQUES")
    d.text(0, y + 0.7, WIDTH, 4.2, "Rem_obj")
    y += 5.0
    d.band(y, "TRAVAUX RECOMMANDÉS SUR LA PROPRIÉTÉ")
    d.text(0, y + 0.7, WIDTH, 4.2, "Trav_prop")
    y += 5.0
    d.image(2.15, y, 16.0, 11.0, "Vue_peup2")
    return document(title, PLAN, "Objectifs et recommandations", d)


def property_heading(h, right="NO_PROP"):
    """The page header's owner and property, read from the page's first row: the pages of one
    property show only its rows."""
    h.field(0, 1.8, 10.0, 0.5, "NOM", size=9, bold=True)
    h.label(12.3, 1.8, 4.0, 0.5, "Propriété no", size=9, align="right")
    h.field(16.4, 1.8, 3.9, 0.5, right, size=9, bold=True)


def column_titles(section, y, columns):
    x = 0.0
    for caption, _, w, align in columns:
        section.label(x, y, w, 0.55, caption, size=8, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                      align=align, framed=True)
        x += w


# Texts that may be longer than their column: they wrap inside their cell, which has room for two
# lines, and a longer one grows its cell rather than run into the next row.
WRAPPED = {"Ess_franc", "NOM_PEUP", "Traitement"}
ROW = 0.55
WRAPPED_ROW = 0.8


def row_height(columns):
    return WRAPPED_ROW if any(source in WRAPPED for _, source, _, _ in columns) else ROW


def column_fields(section, y, columns, h=None, framed=True):
    h = h or row_height(columns)
    x = 0.0
    for _, source, w, align in columns:
        if source in WRAPPED:
            # The cell's frame, then its text inside (a growing text's own frame would hug the text).
            if framed:
                section.label(x, y, w, h, "", framed=True)
            section.text(x + 0.05, y + 0.03, w - 0.1, h - 0.06, source, size=7, grow=True)
        else:
            section.field(x, y, w, h, source, size=8, align=align, framed=framed)
        x += w


def totals_footer(columns, totals, height=0.8):
    """The property's totals under their columns (the report's footer: a property is laid out on
    its own); totals maps a column's source to the total's."""
    # The caption takes the room left of the first total; where that room is too narrow for it,
    # it stands on a line of its own above the totals.
    room = 0.0
    for _, source, w, _ in columns:
        if source in totals:
            break
        room += w
    caption_w = 3.6
    y = 0.1 if room >= caption_w else 0.7
    foot = Section("footer-report", height + y - 0.1)
    foot.label(0.0, 0.1, min(5.0, room) if y == 0.1 else 5.0, 0.55, "Total de la propriété", size=8, bold=True,
               color="#000000")
    x = 0.0
    for caption, source, w, align in columns:
        if source in totals:
            foot.field(x, y, w, 0.55, totals[source], size=8, bold=True, align="right", framed=True)
        x += w
    return foot


def property_total(source, decimals, once_per=None):
    """The total of a column over the property's rows; once_per: count each stand once."""
    value = "premier(%s, %s)" % (source, ", ".join(once_per)) if once_per else source
    return "nombre(somme(%s), %d)" % (value, decimals)


STAND = ("NO_PEUP", "LOT")


def plan_stands(title):
    columns = [("No", "NO_PEUP", 0.9, "left"), ("Type", "CODE_PEUP", 1.6, "left"),
               ("Peuplement", "NOM_PEUP", 4.0, "left"), ("Essences", "Ess_franc", 4.25, "left"),
               ("Sup. (ha)", "nombre(Superficie, 2)", 1.9, "right"), ("Âge", "Age1", 1.0, "center"),
               ("Haut.", "Hauteur1", 1.0, "center"), ("Dens.", "Densite1", 1.0, "center"),
               ("Stock", "Stock", 1.2, "center"), ("Vol. m³/ha", "nombre(Vol_ha_tot, 1)", 1.75, "right"),
               ("Vol. (m³)", "nombre(Vol_tot, 0)", 1.7, "right")]
    d = Section("detail", row_height(columns))
    column_fields(d, 0, columns)
    foot = totals_footer(columns, {"nombre(Superficie, 2)": property_total("Superficie", 2),
                                   "nombre(Vol_tot, 0)": property_total("Vol_tot", 0)})

    def heading(h):
        h.height = 3.0
        property_heading(h)
        column_titles(h, 2.4, columns)
    return document(title, PLAN, "Données forestières", d, heading, footer_extra=foot)


def stand_groups():
    """A stand's rows: two lot records of a property may both have a stand 1, so the stand's header
    prints once per lot within its number (every group has a header: the engine follows a group's
    value only through its header)."""
    return [group("NO_PEUP", Section("group-header", 0.0))]


WORKS = [("Travaux prévus", "Traitement", 9.0, "left"), ("Sup. (ha)", "nombre(Superf_tr, 2)", 2.2, "right"),
         ("Priorité", "Priorite", 2.3, "center"), ("Programme", "Programme", 3.3, "center"),
         ("Vol. (m³)", "nombre(Vol_tot_t, 0)", 3.5, "right")]


def plan_works(title):
    # KReport has no sub-reports: the stand prints once as the header of its group, its works below.
    stand = Section("group-header", 6.1)
    stand.label(0, 0.1, 2.8, 0.55, "PEUPLEMENT", size=9, bold=True, color="#1f3d1a")
    stand.field(2.8, 0.1, 2.0, 0.55, "NO_PEUP", size=9, bold=True)
    stand.line(0, 0.7, WIDTH, 0.7)
    stand.image(0, 0.8, 5.5, 4.0, "Vue_presc")
    stand.image(5.7, 0.8, 5.5, 4.0, "Vue_peup2")
    y = 0.8
    for caption, source in [("Type", "CODE_PEUP"), ("Peuplement", "NOM_PEUP"), ("Essences", "Ess_franc"),
                            ("Superficie (ha)", "nombre(Superficie, 2)"), ("Âge", "Age1"), ("Hauteur", "Hauteur1"),
                            ("Densité", "Densite1")]:
        if source == "Ess_franc":
            # The species list wraps on two lines within the page.
            stand.label(11.5, y, 2.6, 0.5, caption)
            stand.text(14.1, y + 0.08, 6.2, 0.9, source, size=8)
            y += 1.0
        else:
            stand.pair(11.5, y, caption, source, label_w=2.6, value_w=6.2)
            y += 0.55
    column_titles(stand, 5.5, WORKS)
    d = Section("detail", 1.6)
    column_fields(d, 0, WORKS, h=0.5)
    d.text(0.3, 0.55, WIDTH - 0.3, 1.0, "Memo_trait", size=8)
    foot = totals_footer(WORKS, {"nombre(Superf_tr, 2)": property_total("Superf_tr", 2),
                                 # The stand's volume stands on each of its works lines: once each.
                                 "nombre(Vol_tot_t, 0)": property_total("Vol_tot_t", 0, once_per=STAND)})

    def heading(h):
        h.height = 2.6
        property_heading(h)
    return document(title, PLAN, "Travaux forestiers", d, heading, groups=stand_groups() + [group("LOT", stand)],
                    footer_extra=foot)


def plan_signatures(title):
    d = Section("detail", 24.0)
    d.field(0, 0, 12.0, 0.6, "NOM_PROD", size=11, bold=True)
    d.pair(12.6, 0, "No propriété", "NO_PROP", label_w=3.0, value_w=4.7)
    y = 0.9
    d.band(y, "ENGAGEMENT")
    y += 0.8
    for caption, source in [("No d'acte", "NO_ACT"), ("No du plan", "NO_PLAN_G"), ("Municipalité", "MUNICIPAL"),
                            ("Cadastre", "CADASTRE"), ("Rang", "NOM_RANG"), ("Lot", "LOT"),
                            ("Valide du", "VALIDE"), ("Au", "VALIDE_10")]:
        d.pair(0, y, caption, source, label_w=3.5, value_w=10.0)
        y += 0.6
    y += 0.3
    d.band(y, "REMARQUES")
    d.text(0, y + 0.7, WIDTH, 4.2, "Rem_sign")
    y += 5.0
    for x, caption, source in [(0, "Propriétaire", "NOM_PROD"), (10.6, "Ingénieur forestier", "ING_FOR")]:
        d.line(x, y + 1.5, x + 9.7, y + 1.5)
        d.label(x, y + 1.6, 9.7, 0.45, caption, size=7)
        d.field(x, y + 2.1, 9.7, 0.5, source)
    d.line(0, y + 4.0, 9.7, y + 4.0)
    d.label(0, y + 4.1, 9.7, 0.45, "Technicien forestier", size=7)
    d.field(0, y + 4.6, 9.7, 0.5, "Tech_for")
    d.pair(10.6, y + 4.1, "Organisme", "NOM_CIE", label_w=2.5, value_w=7.2)
    return document(title, PLAN, "Signatures", d)


def plan_owner_information(title):
    d = Section("detail", 30.0)
    d.field(0, 0, 12.0, 0.6, "NOM_PROD", size=11, bold=True)
    d.pair(12.6, 0, "No propriété", "NO_PROP", label_w=3.0, value_w=4.7)
    y = 0.9
    for caption, holder in [("VOTRE LOT", "Memo_lot"), ("ENVIRONNEMENT", "Memo_env"),
                            ("RECOMMANDATIONS", "Memo_recom"), ("RÉGLEMENTATION", "Memo_regl")]:
        d.band(y, caption)
        d.text(0, y + 0.7, WIDTH, 2.3, holder)
        y += 3.1
    d.image(0, y, 13.5, 9.5, "Raru_carte1")
    d.image(13.8, y, 6.5, 9.5, "Raru_legende1")
    y += 9.8
    d.image(0, y, 13.5, 4.5, "Raru_carte2")
    d.image(13.8, y, 6.5, 4.5, "Raru_legende2")
    y += 4.7
    d.field(0, y, 6.7, 0.5, "Memo_echelle", size=8)
    d.field(6.8, y, 6.7, 0.5, "Memo_projection", size=8)
    d.field(13.6, y, 6.7, 0.5, "Memo_credit", size=8)
    return document(title, PLAN, "Document d'information au propriétaire", d)


ANNEX_COLUMNS = {
    2: ("Inventaire par essence (surface terrière m²/ha / hauteur m)",
        [("No", "NO_PEUP", 1.0, "left"), ("Type", "CODE_PEUP", 1.6, "left"), ("Peuplement", "NOM_PEUP", 4.0, "left"),
         ("Inventaire", "Ess_franc", 7.7, "left"), ("S.T. tot.", "nombre(TOT_ST, 1)", 1.7, "right"),
         ("Sup. (ha)", "nombre(Superficie, 2)", 1.9, "right"), ("Stock", "nombre(Stock_tot, 0)", 2.4, "right")],
        {"nombre(Superficie, 2)": ("Superficie", 2)}),
    3: ("Tiges et régénération (tiges/ha)",
        [("No", "NO_PEUP", 1.0, "left"), ("Type", "CODE_PEUP", 1.6, "left"), ("Peuplement", "NOM_PEUP", 4.3, "left"),
         ("Sup. (ha)", "nombre(Superficie, 2)", 1.9, "right"),
         ("Rés.", "nombre(Tige_r_ha, 0)", 1.9, "right"), ("Feuil.", "nombre(Tige_f_ha, 0)", 1.9, "right"),
         ("Total", "nombre(Tige_t_ha, 0)", 1.9, "right"), ("Rég. rés.", "nombre(T_reg_res, 0)", 1.9, "right"),
         ("Rég. feuil.", "nombre(T_reg_feu, 0)", 1.9, "right"), ("Rég. tot.", "nombre(T_reg_tot, 0)", 2.0, "right")],
        {"nombre(Superficie, 2)": ("Superficie", 2)}),
    4: ("Volumes (m³/ha et m³ du peuplement)",
        [("No", "NO_PEUP", 1.0, "left"), ("Type", "CODE_PEUP", 1.6, "left"),
         ("Sup. (ha)", "nombre(Superficie, 2)", 1.9, "right"),
         ("SE /ha", "nombre(Vol_ha_se, 1)", 1.5, "right"), ("AR /ha", "nombre(Vol_ha_ar, 1)", 1.5, "right"),
         ("TP /ha", "nombre(Vol_ha_tp, 1)", 1.5, "right"), ("AF /ha", "nombre(Vol_ha_af, 1)", 1.5, "right"),
         ("Tot. /ha", "nombre(Vol_ha_tot, 1)", 1.6, "right"), ("SE", "nombre(Vol_se, 0)", 1.5, "right"),
         ("AR", "nombre(Vol_ar, 0)", 1.5, "right"), ("TP", "nombre(Vol_tp, 0)", 1.5, "right"),
         ("AF", "nombre(Vol_af, 0)", 1.5, "right"), ("Total", "nombre(Vol_tot, 0)", 2.1, "right")],
        {"nombre(Superficie, 2)": ("Superficie", 2), "nombre(Vol_se, 0)": ("Vol_se", 0),
         "nombre(Vol_ar, 0)": ("Vol_ar", 0), "nombre(Vol_tp, 0)": ("Vol_tp", 0), "nombre(Vol_af, 0)": ("Vol_af", 0),
         "nombre(Vol_tot, 0)": ("Vol_tot", 0)}),
}


def plan_annex(number):
    def stand_list(title):
        # The annex has a row per work of a stand: the stand prints once, as its group's header, and
        # counts once in the property's totals.
        subtitle, columns, summed = ANNEX_COLUMNS[number]
        stand = Section("group-header", row_height(columns))
        column_fields(stand, 0, columns)
        d = Section("detail", 0.0)
        foot = totals_footer(columns, {source: property_total(column, decimals, once_per=STAND)
                                       for source, (column, decimals) in summed.items()})

        def heading(h):
            h.height = 3.0
            property_heading(h)
            column_titles(h, 2.4, columns)
        return document(title, PLAN, "Annexe %d — %s" % (number, subtitle), d, heading,
                        groups=stand_groups() + [group("LOT", stand)], footer_extra=foot)

    def works(title):
        stand = Section("group-header", 1.3)
        stand.field(0.0, 0.1, 1.5, 0.55, "NO_PEUP", size=9, bold=True)
        stand.field(1.6, 0.1, 2.2, 0.55, "CODE_PEUP", size=9, bold=True)
        stand.field(3.9, 0.1, 9.0, 0.55, "NOM_PEUP", size=9)
        stand.pair(13.4, 0.1, "Sup. (ha)", "nombre(Superficie, 2)", label_w=2.0, value_w=2.4, bold=True)
        columns = [("Activité", "Code_act", 2.0, "left"), ("Travaux", "Traitement", 9.5, "left"),
                   ("Sup. (ha)", "nombre(Superf_tr, 2)", 2.5, "right"), ("Priorité", "Priorite", 2.6, "center"),
                   ("Programme", "Programme", 3.7, "center")]
        column_titles(stand, 0.75, columns)
        d = Section("detail", 0.5)
        column_fields(d, 0, columns, h=0.5)
        foot = totals_footer(columns, {"nombre(Superf_tr, 2)": property_total("Superf_tr", 2)})

        def heading(h):
            h.height = 2.4
            property_heading(h)
        return document(title, PLAN, "Annexe 5 — Travaux prévus par peuplement", d, heading,
                        groups=stand_groups() + [group("LOT", stand)], footer_extra=foot)
    return works if number == 5 else stand_list


PLAN_PAGES = {1: plan_owner, 2: plan_property, 3: plan_texts, 4: plan_stands, 5: plan_works, 6: plan_signatures,
              7: plan_owner_information, 8: plan_annex(2), 9: plan_annex(3), 10: plan_annex(4), 11: plan_annex(5)}


def templates():
    for m, suffix in enumerate(["", "b", "c", "d", "e", "f"]):
        for page, build in PLAN_PAGES.items():
            yield "paf_%d%s.rtm" % (page, suffix), build("Plan d'aménagement, modèle %d, page %d" % (m + 1, page))
        yield ("paf_t.rtm" if m == 0 else "paf_t_%s.rtm" % suffix), plan_owner("Plan d'aménagement, modèle %d" % (m + 1))
