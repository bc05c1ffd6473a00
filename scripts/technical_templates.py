"""Default templates of the prescription (Pres_1a/b/c.rtm) and of the execution report
(Exec_1a/b/c.rtm). A prescription prints every column its print job writes (the social insurance
number and the job key apart): its first page the document the owner signs, its second page the
stand and site data the province asks for. Amounts print as money, areas with two decimals."""
from make_report_templates import Section, document, group, owner_block, lot_block, WIDTH, SUBTITLE

P2 = "BDEPipeline2."


def money(source):
    return "monnaie(%s)" % source


def number(source, decimals):
    return "nombre(%s, %d)" % (source, decimals)


def pairs(d, y, items, columns=4, label_w=2.6, row_h=0.45, size=8):
    """Caption and value pairs in columns across the page; an item (caption, source, 2) spans two
    columns, for values longer than one column ("Moyen (50 à 100 cm)"), and starts a row when the
    row has one column left. Answers the y below them."""
    col_w = WIDTH / columns
    cell = 0
    for item in items:
        caption, source = item[0], item[1]
        span = item[2] if len(item) > 2 else 1
        if cell % columns + span > columns:
            cell += columns - cell % columns
        x = (cell % columns) * col_w
        d.label(x, y + (cell // columns) * row_h, label_w, row_h, caption, size=7)
        d.field(x + label_w, y + (cell // columns) * row_h, span * col_w - label_w - 0.15, row_h, source, size=size)
        cell += span
    return y + ((cell + columns - 1) // columns) * row_h + 0.15


def table(d, y, columns, rows, row_h=0.45):
    return d.table(y, columns, rows, row_h=row_h, size=7, head_h=0.45)


def prescription_first_page():
    d = Section("group-header", 31.2)
    d.field(0, 0, 12.5, 0.6, "NOM_AGENCE", size=9, bold=True)
    d.pair(12.6, 0, "No prescription", "No_presc", label_w=3.0, value_w=4.7, bold=True)
    d.field(0, 0.6, 12.0, 0.5, "NOM_OGC")
    d.pair(12.6, 0.6, "Date", "Date_pres", label_w=3.0, value_w=4.7)
    y = owner_block(d, 1.3)
    y = pairs(d, y - 0.2, [("No producteur", "NO_PROD"), ("Statut depuis", "DATE_STAT")], columns=3, label_w=3.0)
    y = lot_block(d, y)
    y = pairs(d, y - 0.2, [("Code cadastre", "CADS_CODE"), ("Code municipalité", "MUN_CODE"),
                           ("Code rang", "RANG_CODE"), ("Région écol.", "REG_ECOL"), ("Matricule", "UN_EVAL"),
                           ("Altitude", "ALTITUDE"), ("Photo 2", "NO_PHOTO2"), ("No du plan", "NO_PAF"),
                           ("Certifié", "CERTIFIE")])
    d.image(0, y, 12.0, 7.6, "Vue_presc")
    d.band(y, "PEUPLEMENT", x=12.4, w=7.9)
    sy = y + 0.65
    for caption, source in [("Type", "PEUP_NOM"), ("Autre type", "AUTR_PEUP"), ("Densité", "PEUP_DENS"),
                            ("Hauteur", "PEUP_HAUT"), ("Âge", "PEUP_AGE"), ("Couverture", "COUVERTUR"),
                            ("Mortalité", "MORTALITE"), ("Compét. herb.", "COMPETI_H"), ("Compét. lign.", "COMPETI_L"),
                            ("Rég. résineuse", "REG_RES"), ("Rég. feuillue", "REG_FEU"), ("Rés./feuil.", "REG_R_F"),
                            ("Feuil./rés.", "REG_F_R"), ("Dépôt", "NO_DEPOT")]:
        d.pair(12.4, sy, caption, source, label_w=2.6, value_w=5.3)
        sy += 0.49
    y += 7.8
    d.band(y, "TRAVAUX PRESCRITS")
    works = [("Act.", "CODE_ACT{i}", 1.2, "left"), ("Trav.", "CODE_TRA{i}", 1.2, "left"),
             ("Description", "DESC_TRA{i}", 6.2, "left"), ("Prog.", "Prog{i}", 1.3, "center"),
             ("Env. budg.", "Env_budg{i}", 2.2, "left"), ("Classe", "Classe_s{i}", 1.3, "center"),
             ("Sup. (ha)", number("Unite{i}", 2), 1.6, "right"), ("Taux", money("TAUX{i}"), 2.3, "right"),
             ("Montant", money("Total{i}"), 3.0, "right")]
    y = table(d, y + 0.6, works, range(1, 6))
    d.pair(0, y + 0.1, "Technique", money(P2 + "TOT_TECH"), label_w=2.0, value_w=3.2)
    d.pair(5.4, y + 0.1, "Exécution", money(P2 + "TOT_EXEC"), label_w=2.0, value_w=3.2)
    d.pair(13.3, y + 0.1, "Montant total", money("Montant_t"), label_w=3.0, value_w=4.0, bold=True)
    y += 0.7
    d.band(y, "PLANTS DEMANDÉS")
    plants = [("Choix", "CHOIX_F{i}", 1.2, "center"), ("Code", "ESS_DEM{i}", 1.4, "left"),
              ("Essence", "ESS_FRANC{i}", 4.4, "left"), ("Quantité", number("QUANT_PL{i}", 0), 2.2, "right"),
              ("Type", "TYPE_PL{i}", 2.0, "center"), ("Méthode", "METH_PL{i}", 3.4, "left"),
              ("Espacement", "ESPACE{i}", 2.8, "left"), ("Densité", number("DENSITE{i}", 0), 2.9, "right")]
    y = table(d, y + 0.6, plants, range(1, 5))
    d.pair(13.3, y + 0.05, "Total des plants", number("QUANT_T_P", 0), label_w=3.0, value_w=4.0, bold=True)
    y += 0.6
    d.band(y, "DESCRIPTION ET MODALITÉS D'INTERVENTION")
    d.text(0, y + 0.6, WIDTH, 1.5, "MEMO_PRES", size=8)
    d.pair(0, y + 2.15, "Modalités", "TYPE_MOD", label_w=2.0, value_w=8.0)
    d.text(0, y + 2.65, WIDTH, 1.3, "MOD_INTERV", size=8)
    y += 4.0
    d.pair(0, y, "Conseiller", "Nom_tech", value_w=7.0)
    d.line(11.0, y + 0.5, WIDTH, y + 0.5)
    d.label(11.0, y + 0.55, 9.3, 0.4, "Signature du propriétaire", size=7)
    d.height = y + 1.0
    return d


def prescription_second_page():
    d = Section("group-footer", 31.0)
    d.field(0, 0, 12.0, 0.6, "NOM_PROD", size=11, bold=True)
    d.pair(12.6, 0, "No prescription", "No_presc", label_w=3.0, value_w=4.7, bold=True)
    y = 0.8
    d.band(y, "INVENTAIRE DES ESSENCES")
    inventory = [("Essence", P2 + "ESS_INV{i}", 2.4, "left"),
                 ("Tiges n.m./ha", number(P2 + "TNM_NB_H{i}", 0), 2.0, "right"),
                 ("% n.m.", number(P2 + "TNM_PR_H{i}", 0), 1.5, "right"),
                 ("Tiges m./ha", number(P2 + "TM_NB_H{i}", 0), 1.9, "right"),
                 ("Diam. (cm)", number(P2 + "TM_DIAM{i}", 1), 1.8, "right"),
                 ("S.T./ha", number(P2 + "SURFT_HA{i}", 1), 1.6, "right"),
                 ("S.T. rés.", number(P2 + "SURFT_RES{i}", 1), 1.6, "right"),
                 ("% enlevé", number(P2 + "POURC_ENL{i}", 1), 1.6, "right"),
                 ("Vol./ha (m³)", number(P2 + "VOL_HA{i}", 1), 2.0, "right"),
                 ("Âge", P2 + "AGE{i}", 1.8, "right"), ("Âge mat.", P2 + "AGE_MAT{i}", 2.1, "right")]
    y = table(d, y + 0.6, inventory, range(1, 9))
    totals = [("Total", "", 2.4), ("", number(P2 + "TNM_NB_H_T", 0), 1.9), ("", number(P2 + "TNM_PR_H_T", 0), 1.5),
              ("", number(P2 + "TM_NB_H_T", 0), 1.9), ("", number(P2 + "TM_DIAM_T", 1), 1.8),
              ("", number(P2 + "SURFT_HA_T", 1), 1.6), ("", number(P2 + "SURFT_REST", 1), 1.6),
              ("", number(P2 + "POURC_ENLT", 1), 1.6), ("", number(P2 + "VOL_HA_T", 1), 2.0)]
    x = 0.0
    for caption, source, w in totals:
        if source:
            d.field(x, y, w, 0.45, source, size=7, bold=True, align="right", framed=True)
        else:
            d.label(x, y, w, 0.45, caption, size=7, bold=True, color="#000000", framed=True)
        x += w
    y += 0.65
    d.band(y, "MONTANTS DES TRAVAUX PAR TYPE DE TAUX")
    rates = [("Act.", "CODE_ACT{i}", 2.0, "left"), ("Type", P2 + "Tex_teg{i}", 1.6, "center"),
             ("Taux technique", money("TAUX_T{i}"), 4.1, "right"),
             ("Montant technique", money(P2 + "TOT_T{i}"), 4.2, "right"),
             ("Taux d'exécution", money("TAUX_S{i}"), 4.1, "right"),
             ("Montant d'exécution", money(P2 + "TOT_S{i}"), 4.3, "right")]
    y = table(d, y + 0.6, rates, range(1, 6)) + 0.15
    d.band(y, "SITE ET PARCELLE")
    y = pairs(d, y + 0.65, [
        ("Relief", "RELIEF"), ("Texture", "TEXTURE"), ("Profondeur", "PROFOND", 2), ("Pierrosité", "PIERRER"),
        ("Drainage", "DRAINAGE"), ("Arbres rés.", "ARB_RES"), ("Densité déchets", "DENS_T"), ("Classe site", "CLASSE_S"),
        ("Origine inv.", "ORIG_INV"), ("Origine peup.", "ORIG_PEUP"), ("Tiges opprimées", "TIGE_OPP"),
        ("Potentiel", "POTENT_ENT"), ("Type coef. dist.", "TYPE_COEFD"), ("Récolte lat. 1", "REC_LAT1"),
        ("Récolte lat. 2", "REC_LAT2"), ("Arbres fruit. qté", "ARB_FR_QTE"), ("Arbres fruit. ess.", "ARB_FR_ESS"),
        ("Arbres vétérans", "ARB_VET_QT"), ("Chicots", "CHICOT_QT"), ("Type d'arbres", "TYPE_ARB"),
        ("Ravage", "RAVAGE"), ("Opprimées lign.", "TI_OPP_L"), ("Opprimées feuil.", "TI_OPP_F"),
        ("Opprimées herb.", "TI_OPP_H"), ("Rég. feuil./rés. t.", "REG_F_RT"), ("IQS", "IQS"),
        ("Espacement", "ESPACEMENT"), ("% qualité", "PCT_QUAL"), ("Martelage", "MARTELAGE"),
        ("Semencière", "SEMENCIERE"), ("Microsites", "NB_MICRO"), ("Autre faune", "AUTRE_FAUN"),
        ("Pente", "PENTE_C"), ("Dépôt", "DEPOT_C"), ("Drainage (classe)", "DRAIN_C"), ("Type écol.", "TYPE_ECOL"),
        ("Bande type 1", "TYPE_BAND1"), ("Bande type 2", "TYPE_BAND2"), ("Zones d'aff.", "ZONES_AFF"),
        ("Provenance", P2 + "PROVENANCE"), ("Rapport", P2 + "RAPPORT"), ("% tiges > 1 m", P2 + "PCT_M_1M"),
        ("Forme des tiges", P2 + "TIGE_FORME"), ("Plants protégés", P2 + "PLT_PROTEG"),
        ("Tiges de qualité", P2 + "TIGES_QUAL"), ("Haut. régén.", P2 + "HAUT_REGEN"),
        ("Tiges d'avenir", P2 + "TIGE_AVEN"), ("Zonage", P2 + "ZONAGE"), ("Friche", P2 + "FRICHE"),
        ("Biodiversité", P2 + "BIODIVERS"), ("Type demande", P2 + "TYPE_DEMAN"), ("Cime verte", P2 + "CIME_VERTE"),
        ("Feuil. sous-dom.", P2 + "TI_FEU_SD"), ("Année interv.", P2 + "AN_INTERV"), ("Humus", P2 + "PR_HUMUS"),
        ("Largeur bande", P2 + "LARG_BAND")])
    d.band(y, "ESSENCES DE LA PARCELLE")
    species = [("Essence", "ESSEN{i}", 3.3, "left"), ("Tiges n.m.", "TIGENM{i}", 2.8, "right"),
               ("Diam. n.m.", "DIAMNM{i}", 2.8, "right"), ("Tiges m.", "TIGEM{i}", 2.8, "right"),
               ("Diam. m.", "DIAMM{i}", 2.8, "right"), ("Surf. terr.", "SURF_T{i}", 2.9, "right"),
               ("Volume", "VOLUME{i}", 2.9, "right")]
    y = table(d, y + 0.6, species, range(1, 5))
    x = 0.0
    for source, w in [("", 3.3), ("TTIGENM", 2.8), ("TDIAMNM", 2.8), ("TTIGEM", 2.8), ("TDIAMM", 2.8),
                      ("TSURF_T", 2.9), ("TVOLUME", 2.9)]:
        if source:
            d.field(x, y, w, 0.45, source, size=7, bold=True, align="right", framed=True)
        else:
            d.label(x, y, w, 0.45, "Total", size=7, bold=True, color="#000000", framed=True)
        x += w
    y += 0.65
    d.band(y, "TIGES NON MARCHANDES ET VOLUMES MARCHANDS PAR ESSENCE")
    y = table(d, y + 0.6, [("Essence", "Ess_tnm{i}", 6.8, "left"), ("Part (%)", "Tnm_ess{i}", 6.7, "right"),
                           ("Volume marchand", "T_ess{i}", 6.8, "right")], range(1, 5)) + 0.2
    d.band(y, "OBJECTIFS, BANDES ET RÉCOLTE")
    y = pairs(d, y + 0.65, [("Objectif", "OBJ_REB"), ("Produit", "PRODUIT"), ("Période", "PERIODE"),
                            ("Stock", "Stock_t"), ("Qté/ha", "Quant_ha"), ("Qté totale", "Qu_tot_h"),
                            ("T.n.m. total", "TNM_TOT"), ("Vol. enlevé", "VOL_ENL"), ("Appareil", "APPAREI"),
                            ("Surf. terrière", "SURF_TER")]
              + [("Bande %d" % i, "BANDE%d" % i) for i in range(1, 9)])
    d.band(y, "DÉROGATIONS, PPMV ET CERTIFICATION")
    y = pairs(d, y + 0.65, [("Dérogation", "DEROG_REG"), ("Ajustement PPMV", "AJUST_PPMV"),
                            ("Arbres fruit. FSC", P2 + "ARB_F_FSC"), ("Arbres rés. FSC", P2 + "ARB_R_FSC"),
                            ("Chicots FSC", P2 + "CHICO_FSC"), ("Îlots FSC", P2 + "ILOTS_FSC"),
                            ("Gros débris FSC", P2 + "GRO_D_FSC")])
    d.label(0, y, 4.0, 0.5, "Justification PPMV", size=7)
    d.text(0, y + 0.45, WIDTH, 1.2, "JUST_PPMV", size=8)
    d.height = y + 1.75
    return d


def prescription(letter):
    # One prescription per key value: its first page as the group's header, its second page as the
    # group's footer, and each prescription of a batch on pages of its own.
    detail = Section("detail", 0.0)
    return document("Prescription sylvicole (%s)" % letter, "PRESCRIPTION SYLVICOLE", SUBTITLE, detail,
                    groups=[group("No_presc", prescription_first_page(), prescription_second_page(),
                                  "after-footer")])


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
    d.table(y + 0.7, [("Essence", "ESS_FRANC{i}", 5.0, "left"), ("Plants", number("NB_PLANT{i}", 0), 2.5, "right"),
                      ("Type", "TYPE_PL{i}", 2.5, "center"), ("Provenance", "PROVENANC{i}", 4.0, "left"),
                      ("Pépinière", "PEPINIERE{i}", 4.0, "left"), ("Densité", number("DENSITE{i}", 0), 2.3, "right")],
            range(1, 6))
    y += 3.9
    d.band(y, "TRAVAUX EXÉCUTÉS")
    d.table(y + 0.7, [("Code", P2 + "CODE_ACT{i}", 1.8, "left"), ("Description", P2 + "DESC_TRA{i}", 7.4, "left"),
                      ("Quantité", number(P2 + "UNITE{i}", 2), 2.2, "right"),
                      ("Exécution", money(P2 + "T_EXEC{i}"), 2.9, "right"),
                      ("Technique", money(P2 + "T_TECH{i}"), 2.9, "right"),
                      ("Total", money(P2 + "Total{i}"), 3.1, "right")],
            range(1, 5))
    y += 3.4
    d.pair(13.3, y, "Montant total", money(P2 + "MONT_TOT"), label_w=3.0, value_w=4.0, bold=True)
    y += 0.7
    d.band(y, "REMARQUES")
    d.text(0, y + 0.7, WIDTH, 2.8, "EXEC_MEMO")
    y += 3.6
    d.line(0, y + 0.5, 8.0, y + 0.5)
    d.label(0, y + 0.55, 8.0, 0.4, "Signature du conseiller", size=7)
    d.line(11.0, y + 0.5, WIDTH, y + 0.5)
    d.label(11.0, y + 0.55, 9.3, 0.4, "Signature du propriétaire", size=7)
    return document("Rapport d'exécution (%s)" % letter, "RAPPORT D'EXÉCUTION DES TRAVAUX", SUBTITLE, d)


def templates():
    for letter, agency in (("a", "agence 01"), ("b", "agence 02"), ("c", "agence 03")):
        yield "Pres_1%s.rtm" % letter, prescription(agency)
    for letter, agency in (("a", "agence 01"), ("b", "agence 02"), ("c", "agence 03")):
        yield "Exec_1%s.rtm" % letter, execution(agency)
