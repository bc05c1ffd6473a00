#!/usr/bin/env python3
"""Writes the default report templates (KReport documents) under resources/templates/ and the
resource file that embeds them. Run it again after changing a layout here; an administrator's
own edits live in the data root's RTM folder and are never touched by it."""
import os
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


class Section:
    def __init__(self, kind, height):
        self.kind, self.height, self.items, self.count = kind, height, [], 0

    def name(self, base):
        self.count += 1
        return "%s_%s_%d" % (base, self.kind.replace("-", "_"), self.count)

    def label(self, x, y, w, h, caption, size=8, bold=False, italic=False, color=GREY, bg="#ffffff",
              opacity=0, align="left", framed=False):
        self.items.append('<report:label report:name=%s report:caption=%s report:horizontal-align="%s" '
                          'report:vertical-align="center" %s>%s%s</report:label>'
                          % (quoteattr(self.name("label")), quoteattr(caption), align, rect(x, y, w, h),
                             style(size, bold, italic, color, bg, opacity), border(framed)))

    def field(self, x, y, w, h, source, size=9, bold=False, align="left", framed=False):
        self.items.append('<report:field report:name=%s report:item-data-source=%s report:horizontal-align="%s" '
                          'report:vertical-align="center" %s>%s%s'
                          '</report:field>'
                          % (quoteattr(self.name("field")), quoteattr(source), align, rect(x, y, w, h),
                             style(size, bold), border(framed)))

    def text(self, x, y, w, h, source, size=9):
        """A memo: the text wraps inside its box."""
        self.items.append('<report:field report:name=%s report:item-data-source=%s report:horizontal-align="left" '
                          'report:vertical-align="top" report:word-wrap="true" %s>%s%s</report:field>'
                          % (quoteattr(self.name("memo")), quoteattr(source), rect(x, y, w, h),
                             style(size), border(False)))

    def image(self, x, y, w, h, holder):
        self.items.append('<report:image report:name=%s report:item-data-source=%s report:resize-mode="stretch" %s/>'
                          % (quoteattr(holder), quoteattr(holder), rect(x, y, w, h)))
        self.label(x, y, w, h, "", framed=True)  # frame, so an empty picture still shows its place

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


def document(title, heading, subtitle, detail, header_extra=None, groups=()):
    """groups: (column, header Section) pairs; the header prints once per value of the column."""
    header = Section("header-page-any", 2.0)
    header.label(0, 0.1, 14.0, 0.9, heading, size=15, bold=True, color="#1f3d1a")
    header.label(0, 1.0, 14.0, 0.5, subtitle, size=8, italic=True)
    if header_extra:
        header_extra(header)
    header.line(0, 1.7, WIDTH, 1.7)
    footer = Section("footer-page-any", 0.7)
    footer.line(0, 0.1, WIDTH, 0.1)
    footer.label(0, 0.15, 14.0, 0.45, title, size=7, italic=True)
    group_xml = "".join('<report:group report:group-column="%s" report:group-page-break="none" '
                        'report:group-sort="ascending">%s</report:group>' % (column, head.xml())
                        for column, head in groups)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<kexireport>\n'
            ' <report:content xmlns:report="http://kexi-project.org/report/2.0" '
            'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
            'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0">\n'
            '  <report:title>%s</report:title>\n'
            '  <report:page-style report:page-size="Legal" report:print-orientation="portrait" '
            'fo:margin-top="0.635cm" fo:margin-bottom="0.635cm" fo:margin-left="0.635cm" '
            'fo:margin-right="0.635cm">predefined</report:page-style>\n'
            '  <report:body>\n   %s\n   %s\n   <report:detail>\n   %s%s\n   </report:detail>\n  </report:body>\n'
            ' </report:content>\n</kexireport>\n'
            % (escape(title), header.xml(), footer.xml(), group_xml, detail.xml()))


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
    d.pair(0, y, "No parcelle", "NO_PARC", value_w=3.0)
    d.pair(5.8, y, "Sup. (ha)", "SUPERF_P", label_w=1.5, value_w=1.3)
    d.pair(8.6, y, "Échelle", "ECHELLE", label_w=2.0, value_w=2.4)
    d.pair(13.0, y, "No photo", "NO_PHOTO", label_w=2.3, value_w=5.0)
    return y + 0.75


def prescription(letter):
    d = Section("detail", 30.0)
    d.field(0, 0, 12.0, 0.6, "NOM_AGENCE", size=11, bold=True)
    d.pair(12.6, 0, "No prescription", "No_presc", label_w=3.0, value_w=4.7, bold=True)
    d.field(0, 0.6, 12.0, 0.5, "NOM_OGC")
    d.pair(12.6, 0.6, "Date", "Date_pres", label_w=3.0, value_w=4.7)
    y = owner_block(d, 1.4)
    y = lot_block(d, y)
    d.image(0, y, 12.0, 8.6, "Vue_presc")
    d.band(y, "PEUPLEMENT", x=12.4, w=7.9)
    sy = y + 0.7
    for caption, source in [("Type", "PEUP_NOM"), ("Autre type", "AUTR_PEUP"), ("Densité", "PEUP_DENS"),
                            ("Hauteur", "PEUP_HAUT"), ("Âge", "PEUP_AGE"), ("Couverture", "COUVERTUR"),
                            ("Mortalité", "MORTALITE"), ("Stock", "Stock_t"), ("Objectif", "OBJ_REB"),
                            ("Produit", "PRODUIT"), ("Période", "PERIODE"), ("Dépôt", "NO_DEPOT"),
                            ("Drainage", "DRAINAGE")]:
        d.pair(12.4, sy, caption, source, label_w=2.6, value_w=5.3)
        sy += 0.55
    y += 8.9
    d.band(y, "INVENTAIRE DES ESSENCES")
    d.table(y + 0.7, [("Essence", "ESS_INV{i}", 4.0, "left"), ("Tiges non march./ha", "TNM_NB_H{i}", 3.6, "right"),
                      ("Tiges march./ha", "TM_NB_H{i}", 3.2, "right"), ("Diamètre (cm)", "TM_DIAM{i}", 2.8, "right"),
                      ("Surf. terr./ha", "SURFT_HA{i}", 3.2, "right"), ("Volume/ha (m³)", "VOL_HA{i}", 3.5, "right")],
            range(1, 9), prefix="BDEPipeline2.")
    y += 5.9
    d.band(y, "TRAVAUX PRESCRITS")
    d.table(y + 0.7, [("Code", "CODE_ACT{i}", 1.8, "left"), ("Description", "DESC_TRA{i}", 9.5, "left"),
                      ("Programme", "Prog{i}", 2.0, "left"), ("Superficie", "Unite{i}", 2.2, "right"),
                      ("Taux", "TAUX{i}", 2.2, "right"), ("Montant", "Total{i}", 2.6, "right")], range(1, 6))
    y += 3.8
    d.pair(0, y, "Technique", "BDEPipeline2.TOT_TECH", label_w=2.4, value_w=3.2)
    d.pair(6.0, y, "Exécution", "BDEPipeline2.TOT_EXEC", label_w=2.4, value_w=3.2)
    d.pair(13.3, y, "Montant total", "Montant_t", label_w=3.0, value_w=4.0, bold=True)
    y += 0.7
    d.band(y, "DESCRIPTION ET MODALITÉS D'INTERVENTION")
    d.text(0, y + 0.7, WIDTH, 2.4, "MEMO_PRES")
    y += 3.2
    d.pair(0, y, "Conseiller", "Nom_tech", value_w=7.0)
    d.line(11.0, y + 0.5, WIDTH, y + 0.5)
    d.label(11.0, y + 0.55, 9.3, 0.4, "Signature du propriétaire", size=7)
    return document("Prescription sylvicole (%s)" % letter, "PRESCRIPTION SYLVICOLE", SUBTITLE, d)


def execution(letter):
    d = Section("detail", 30.0)
    d.field(0, 0, 12.0, 0.6, "NOM_OGC", size=11, bold=True)
    d.pair(12.6, 0, "No prescription", "NO_PRESC", label_w=3.0, value_w=4.7, bold=True)
    d.pair(12.6, 0.6, "No rapport", "NO_RAP", label_w=3.0, value_w=4.7)
    y = owner_block(d, 1.4)
    y = lot_block(d, y)
    d.image(0, y, 12.0, 8.6, "Vue_presc")
    d.band(y, "EXÉCUTION", x=12.4, w=7.9)
    sy = y + 0.7
    for caption, source in [("Date d'exécution", "DATE_EXC"), ("Exécutant", "EXECUTANT"), ("Responsable", "RESP_EX"),
                            ("Conforme", "CONFORME"), ("Date plantation", "DATE_PL"), ("Densité plantée", "DENS_PL"),
                            ("Plants", "NB_PLANT_T"), ("Qualité", "QUAL_PL"), ("Prélèvement (%)", "PCT_PRELEV"),
                            ("Objectif", "OBJ_REB")]:
        d.pair(12.4, sy, caption, source, label_w=3.0, value_w=4.9)
        sy += 0.55
    y += 8.9
    d.band(y, "PLANTATION")
    d.table(y + 0.7, [("Essence", "ESS_FRANC{i}", 5.0, "left"), ("Plants", "NB_PLANT{i}", 2.5, "right"),
                      ("Type", "TYPE_PL{i}", 2.5, "left"), ("Provenance", "PROVENANC{i}", 4.0, "left"),
                      ("Pépinière", "PEPINIERE{i}", 4.0, "left"), ("Densité", "DENSITE{i}", 2.3, "right")],
            range(1, 6))
    y += 3.9
    d.band(y, "TRAVAUX EXÉCUTÉS")
    d.table(y + 0.7, [("Code", "CODE_ACT{i}", 1.8, "left"), ("Description", "DESC_TRA{i}", 8.0, "left"),
                      ("Quantité", "UNITE{i}", 2.2, "right"), ("Exécution", "T_EXEC{i}", 2.7, "right"),
                      ("Technique", "T_TECH{i}", 2.7, "right"), ("Total", "Total{i}", 2.9, "right")],
            range(1, 5), prefix="BDEPipeline2.")
    y += 3.4
    d.pair(13.3, y, "Montant total", "BDEPipeline2.MONT_TOT", label_w=3.0, value_w=4.0, bold=True)
    y += 0.7
    d.band(y, "REMARQUES")
    d.text(0, y + 0.7, WIDTH, 2.8, "EXEC_MEMO")
    y += 3.6
    d.line(0, y + 0.5, 8.0, y + 0.5)
    d.label(0, y + 0.55, 8.0, 0.4, "Signature du conseiller", size=7)
    d.line(11.0, y + 0.5, WIDTH, y + 0.5)
    d.label(11.0, y + 0.55, 9.3, 0.4, "Signature du propriétaire", size=7)
    return document("Rapport d'exécution (%s)" % letter, "RAPPORT D'EXÉCUTION DES TRAVAUX", SUBTITLE, d)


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
        d.field(x, y + 0.5, 4.06, 0.6, source, align="center", framed=True, bold=(source == "Superf_t"))
        x += 4.06
    y += 1.5
    d.band(y, "OBJECTIFS DU PROPRIÉTAIRE")
    y += 0.8
    for caption, source in [("Production forestière", "Prod_for"), ("Arbres de Noël", "Prod_arb"),
                            ("Acériculture", "Prod_acer"), ("Faune", "Prod_faun"), ("Récréation", "Prod_recr")]:
        d.pair(0, y, caption, source, label_w=5.0, value_w=15.3)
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


def plan_stands(title):
    d = Section("detail", 0.55)
    columns = [("No", "NO_PEUP", 1.0, "left"), ("Type", "CODE_PEUP", 1.8, "left"), ("Peuplement", "NOM_PEUP", 4.2, "left"),
               ("Essences", "Ess_franc", 4.4, "left"), ("Sup. (ha)", "Superficie", 1.5, "right"),
               ("Âge", "Age1", 1.0, "right"), ("Haut.", "Hauteur1", 1.0, "right"), ("Dens.", "Densite1", 1.0, "right"),
               ("Stock", "Stock", 1.2, "right"), ("Vol. m³/ha", "Vol_ha_tot", 1.6, "right"),
               ("Vol. (m³)", "Vol_tot", 1.6, "right")]
    x = 0.0
    for _, source, w, align in columns:
        d.field(x, 0, w, 0.55, source, size=8, align=align, framed=True)
        x += w

    def heading(h):
        h.height = 3.0
        h.field(0, 1.8, 10.0, 0.5, "NOM", size=9, bold=True)
        h.field(10.0, 1.8, 10.3, 0.5, "NO_PROP", size=9, align="right")
        cx = 0.0
        for caption, _, w, align in columns:
            h.label(cx, 2.4, w, 0.55, caption, size=8, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                    align=align, framed=True)
            cx += w
    return document(title, PLAN, "Données forestières", d, heading)


def stand_groups(stand):
    """Rows come in NO_PEUP order and two lot records may both have a stand 1: the stand's header
    prints once per lot within its number."""
    return [("NO_PEUP", Section("group-header", 0.0)), ("LOT", stand)]


def plan_works(title):
    # KReport has no sub-reports: the stand prints once as the header of its group, its works below.
    stand = Section("group-header", 5.6)
    stand.band(0.1, "PEUPLEMENT")
    stand.field(3.0, 0.1, 2.0, 0.55, "NO_PEUP", size=9, bold=True)
    stand.image(0, 0.8, 5.5, 4.0, "Vue_presc")
    stand.image(5.7, 0.8, 5.5, 4.0, "Vue_peup2")
    y = 0.8
    for caption, source in [("Type", "CODE_PEUP"), ("Peuplement", "NOM_PEUP"), ("Essences", "Ess_franc"),
                            ("Superficie", "Superficie"), ("Âge", "Age1"), ("Hauteur", "Hauteur1"),
                            ("Densité", "Densite1")]:
        stand.pair(11.5, y, caption, source, label_w=2.4, value_w=6.4)
        y += 0.55
    works = [("Travaux prévus", "Traitement", 9.3, "left"), ("Sup. (ha)", "Superf_tr", 2.5, "right"),
             ("Priorité", "Priorite", 2.5, "left"), ("Programme", "Programme", 3.0, "left"),
             ("Vol. (m³)", "Vol_tot_t", 3.0, "right")]
    x = 0.0
    for caption, _, w, align in works:
        stand.label(x, 5.0, w, 0.5, caption, size=8, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                    align=align, framed=True)
        x += w
    d = Section("detail", 1.6)
    x = 0.0
    for _, source, w, align in works:
        d.field(x, 0, w, 0.5, source, size=8, align=align, framed=True)
        x += w
    d.text(0.3, 0.55, WIDTH - 0.3, 1.0, "Memo_trait", size=8)

    def heading(h):
        h.height = 2.6
        h.field(0, 1.8, 10.0, 0.5, "NOM", size=9, bold=True)
        h.field(10.0, 1.8, 10.3, 0.5, "NO_PROP", size=9, align="right")
    return document(title, PLAN, "Travaux forestiers", d, heading, groups=stand_groups(stand))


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
        [("No", "NO_PEUP", 1.2, "left"), ("Type", "CODE_PEUP", 1.8, "left"), ("Peuplement", "NOM_PEUP", 4.3, "left"),
         ("Inventaire", "Ess_franc", 7.6, "left"), ("S.T. tot.", "TOT_ST", 1.6, "right"),
         ("Sup. (ha)", "Superficie", 1.6, "right"), ("Stock", "Stock_tot", 2.2, "right")]),
    3: ("Tiges et régénération (tiges/ha)",
        [("No", "NO_PEUP", 1.2, "left"), ("Type", "CODE_PEUP", 1.8, "left"), ("Peuplement", "NOM_PEUP", 5.3, "left"),
         ("Rés.", "Tige_r_ha", 2.0, "right"), ("Feuil.", "Tige_f_ha", 2.0, "right"), ("Total", "Tige_t_ha", 2.0, "right"),
         ("Rég. rés.", "T_reg_res", 2.0, "right"), ("Rég. feuil.", "T_reg_feu", 2.0, "right"),
         ("Rég. tot.", "T_reg_tot", 2.0, "right")]),
    4: ("Volumes (m³/ha et m³ du peuplement)",
        [("No", "NO_PEUP", 1.2, "left"), ("Type", "CODE_PEUP", 1.8, "left"), ("Sup. (ha)", "Superficie", 1.7, "right"),
         ("SE /ha", "Vol_ha_se", 1.6, "right"), ("AR /ha", "Vol_ha_ar", 1.6, "right"),
         ("TP /ha", "Vol_ha_tp", 1.6, "right"), ("AF /ha", "Vol_ha_af", 1.6, "right"),
         ("Tot. /ha", "Vol_ha_tot", 1.6, "right"), ("SE", "Vol_se", 1.4, "right"), ("AR", "Vol_ar", 1.4, "right"),
         ("TP", "Vol_tp", 1.4, "right"), ("AF", "Vol_af", 1.4, "right"), ("Total", "Vol_tot", 2.0, "right")]),
}


def plan_annex(number):
    def stand_list(title):
        # The annex has a row per work of a stand: the stand prints once, as its group's header.
        subtitle, columns = ANNEX_COLUMNS[number]
        stand = Section("group-header", 0.55)
        x = 0.0
        for _, source, w, align in columns:
            stand.field(x, 0, w, 0.55, source, size=8, align=align, framed=True)
            x += w
        d = Section("detail", 0.0)

        def heading(h):
            h.height = 3.0
            h.field(0, 1.8, 10.0, 0.5, "NOM", size=9, bold=True)
            h.field(10.0, 1.8, 10.3, 0.5, "LOT", size=9, align="right")
            cx = 0.0
            for caption, _, w, align in columns:
                h.label(cx, 2.4, w, 0.55, caption, size=8, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                        align=align, framed=True)
                cx += w
        return document(title, PLAN, "Annexe %d — %s" % (number, subtitle), d, heading, groups=stand_groups(stand))

    def works(title):
        stand = Section("group-header", 1.2)
        stand.band(0.1, "")
        stand.field(0.2, 0.1, 1.5, 0.55, "NO_PEUP", size=9, bold=True)
        stand.field(1.8, 0.1, 2.2, 0.55, "CODE_PEUP", size=9, bold=True)
        stand.field(4.1, 0.1, 8.0, 0.55, "NOM_PEUP", size=9)
        stand.pair(12.3, 0.1, "Sup. (ha)", "Superficie", label_w=2.0, value_w=2.0)
        columns = [("Activité", "Code_act", 2.0, "left"), ("Travaux", "Traitement", 9.8, "left"),
                   ("Sup. (ha)", "Superf_tr", 2.5, "right"), ("Priorité", "Priorite", 2.5, "left"),
                   ("Programme", "Programme", 3.5, "left")]
        x = 0.0
        for caption, _, w, align in columns:
            stand.label(x, 0.7, w, 0.5, caption, size=8, bold=True, color="#000000", bg="#f0f0f0", opacity=100,
                        align=align, framed=True)
            x += w
        d = Section("detail", 0.5)
        x = 0.0
        for _, source, w, align in columns:
            d.field(x, 0, w, 0.5, source, size=8, align=align, framed=True)
            x += w

        def heading(h):
            h.height = 2.4
            h.field(0, 1.8, 10.0, 0.5, "NOM", size=9, bold=True)
            h.field(10.0, 1.8, 10.3, 0.5, "LOT", size=9, align="right")
        return document(title, PLAN, "Annexe 5 — Travaux prévus par peuplement", d, heading,
                        groups=stand_groups(stand))
    return works if number == 5 else stand_list


def registration():
    d = Section("detail", 3.4)
    d.field(0, 0.1, 10.0, 0.55, "NOM_PROD", size=10, bold=True)
    d.pair(10.5, 0.1, "No d'acte", "NO_ACT", label_w=2.5, value_w=7.3)
    d.pair(0, 0.75, "Adresse", "ADRESSE", value_w=7.4)
    d.pair(10.5, 0.75, "Municipalité", "Municip", label_w=2.5, value_w=7.3)
    d.pair(0, 1.35, "Propriété", "NO_PROP", value_w=7.4)
    d.pair(10.5, 1.35, "Municipalité du lot", "NOM_MUNIC", label_w=2.5, value_w=7.3)
    d.pair(0, 1.95, "Cadastre", "NOM_CADAS", value_w=7.4)
    d.pair(10.5, 1.95, "Rang / lot", "RANG", label_w=2.5, value_w=4.0)
    d.field(17.0, 1.95, 3.3, 0.5, "Lot_1")
    d.line(0, 3.2, WIDTH, 3.2)
    return document("Formulaire d'enregistrement", "FORMULAIRE D'ENREGISTREMENT",
                    "Propriétaires et lots de la sélection", d)


PLAN_PAGES = {1: plan_owner, 2: plan_property, 3: plan_texts, 4: plan_stands, 5: plan_works, 6: plan_signatures,
              7: plan_owner_information, 8: plan_annex(2), 9: plan_annex(3), 10: plan_annex(4), 11: plan_annex(5)}


def all_templates():
    yield "Pres_1a.rtm", prescription("agence 01")
    yield "Pres_1b.rtm", prescription("agence 02")
    yield "Pres_1c.rtm", prescription("agence 03")
    yield "Exec_1a.rtm", execution("agence 01")
    yield "Exec_1b.rtm", execution("agence 02")
    yield "Exec_1c.rtm", execution("agence 03")
    for m, suffix in enumerate(["", "b", "c", "d", "e", "f"]):
        for page, build in PLAN_PAGES.items():
            yield "paf_%d%s.rtm" % (page, suffix), build("Plan d'aménagement, modèle %d, page %d" % (m + 1, page))
        yield ("paf_t.rtm" if m == 0 else "paf_t_%s.rtm" % suffix), plan_owner("Plan d'aménagement, modèle %d" % (m + 1))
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
