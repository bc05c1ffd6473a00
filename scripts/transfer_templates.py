"""Default templates of the transfer window's prints: the invoice ("facture", legal paper), the
claim ("reclamat", A4) and the dispatch list ("Envoi_presc"), installed under RTM; and the
window's own error list (landscape letter), shipped in the billing resources. Built with the pieces
of make_report_templates and catalogue_templates; run this file to rewrite the error list."""
import os

from make_report_templates import Section
from catalogue_templates import catalogue_document, column_titles, column_fields, width

# The invoice lines' columns, and the values the window adds: the number and date of the invoice,
# the sums of Stotal and Total, each line's two reductions together (Sous-total less Réductions is
# Total) and whom its cheque pays. The widths are stretched to the page's (listing): on the claim's
# A4 page each holds its largest value (a 13-digit prescription, "Agent livreur") and its title.
INVOICE_COLUMNS = [("Propriétaire", "Nom_prod", 2.3, "left"), ("Prescription", "No_presc", 2.15, "left"),
                   ("Rap.", "No_rap", 0.65, "center"), ("Activité", "Code_act", 1.1, "left"),
                   ("Superficie", "nombre(Superficie, 2)", 1.6, "right"),
                   ("Taux tech.", "monnaie(Taux_tech)", 2.0, "right"),
                   ("Taux exéc.", "monnaie(Taux_exec)", 2.0, "right"), ("Sous-total", "monnaie(Stotal)", 2.0, "right"),
                   ("Réductions", "monnaie(REDUCTIONS)", 2.0, "right"), ("Total", "monnaie(Total)", 2.0, "right"),
                   ("Payé à", "BENEFICIAIRE", 1.9, "center")]
# A long owner's name goes on to a second line of its row.
INVOICE_GROWN = ("Nom_prod",)

DISPATCH_COLUMNS = [("Prescription", "NO_PRESC", 3.2, "left"), ("Propriétaire", "NOM_PROD", 6.0, "left"),
                    ("Activité", "CODE_ACT", 1.8, "left"), ("Traitement", "TRAITEMENT", 5.5, "left"),
                    ("Superficie", "SUPERFICIE", 2.0, "right")]

ERROR_COLUMNS = [("Prescription", "NO_PRESC", 3.4, "left"), ("Nom du propriétaire", "RESP", 7.5, "left"),
                 ("Description de l'erreur", "NOM_PROD", 14.0, "left")]


def listing(title, heading, paper, columns, header_extra, landscape=False, sender=False, grown=(), title_size=7):
    """sender: the agency that sends the document, identified from the constants (LetterValues)
    under the heading, as on its letters; grown: the columns whose long texts go on to further
    lines of their row; title_size: of the column titles."""
    # The table spans the page, as far as the rules under the heading and over the footer.
    page_w = width(paper, landscape)
    scale = page_w / sum(c[2] for c in columns)
    columns = [(caption, source, round(w * scale, 2), align) for caption, source, w, align in columns]
    last = columns[-1]
    columns[-1] = (last[0], last[1], round(page_w - sum(c[2] for c in columns[:-1]), 2), last[3])
    detail = Section("detail", 0.5)
    column_fields(detail, 0.02, columns, grown=grown)

    shift = 0.45 if sender else 0.0

    def header(h, page_w):
        h.height = 3.0 + shift
        if sender:
            sender_block(h, page_w, 0.95)
        header_extra(h, page_w, 1.5 + shift)
        column_titles(h, 2.35 + shift, columns, size=title_size)
    return catalogue_document(title, heading, paper, landscape, detail, header_extra=header, agency=False,
                              subtitle=not sender)


def sender_block(h, page_w, y):
    """The agency's name, address, postal code and telephone, on two lines."""
    h.field(0, y, page_w * 0.7, 0.45, "Constante.NOM_CIE", size=9, bold=True)
    h.field(0, y + 0.45, 9.0, 0.42, "Constante.ADRESSE", size=7)
    h.field(9.1, y + 0.45, 2.4, 0.42, "Constante.CODE_POSTE", size=7)
    h.label(11.6, y + 0.45, 1.6, 0.42, "Téléphone :", size=7, color="#000000")
    h.field(13.2, y + 0.45, 4.0, 0.42, "Constante.TELEPHONE", size=7)


def invoice_header(h, page_w, y=1.5):
    h.label(0, y, 2.0, 0.5, "Facture no", size=8)
    h.field(2.0, y, 3.0, 0.5, "NUMERO_FACTURE", size=10, bold=True)
    h.label(5.2, y, 1.0, 0.5, "Date", size=8)
    h.field(6.2, y, 2.5, 0.5, "DATE_FACTURE", size=10, bold=True)
    # The invoice's sums, the same on every page, room for hundreds of millions.
    total_x = page_w - 3.9
    h.label(total_x - 6.9, y, 1.8, 0.5, "Sous-total", size=8)
    h.field(total_x - 5.1, y, 3.9, 0.5, "SOMME_STOTAL", size=10, bold=True, align="right")
    h.label(total_x - 1.0, y, 1.0, 0.5, "Total", size=8)
    h.field(total_x, y, 3.9, 0.5, "SOMME_TOTAL", size=10, bold=True, align="right")


def dispatch_header(h, page_w, y=1.5):
    h.label(0, y, 3.2, 0.5, "Envoi no", size=8)
    h.field(3.2, y, 4.0, 0.5, "TITRE", size=10, bold=True)


def error_header(h, page_w, y=1.5):
    h.label(0, 0.1, page_w, 0.8, "Liste des erreurs", size=14, bold=True, color="#1f3d1a", align="center")
    h.field(page_w - 6.0, 1.5, 6.0, 0.5, "DATE_HEURE", size=8, align="right")


def templates():
    yield "facture.rtm", listing("Transmission de facture", "TRANSMISSION DE FACTURE", "Legal", INVOICE_COLUMNS,
                                 invoice_header, sender=True, grown=INVOICE_GROWN, title_size=6)
    yield "reclamat.rtm", listing("Réclamation", "RÉCLAMATION", "A4", INVOICE_COLUMNS, invoice_header, sender=True,
                                  grown=INVOICE_GROWN, title_size=6)
    yield "Envoi_presc.rtm", listing("Envoi de prescriptions", "ENVOI DE PRESCRIPTIONS", "Legal", DISPATCH_COLUMNS,
                                     dispatch_header)


def error_list():
    return listing("Liste des erreurs", "", "Letter", ERROR_COLUMNS, error_header, landscape=True)


def forest_messages():
    """The forest commands' message report: portrait letter, one memo line per detail row."""
    detail = Section("detail", 0.45)
    detail.field(0, 0.0, 20.3, 0.45, "LIGNE", size=8)

    def header(h, page_w):
        h.height = 2.3
        h.label(0, 0.1, page_w, 0.8, "Validation des données forestières", size=14, bold=True, color="#1f3d1a",
                align="center")
        h.label(0, 1.55, 6.0, 0.5, "Message d'erreur:", size=9, bold=True)
    return catalogue_document("Validation des données forestières", "", "Letter", False, detail, agency=False,
                              header_extra=header)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "resources", "billing", "Liste_erreurs.rtm"), "w", encoding="utf-8") as f:
        f.write(error_list())
    print("Liste_erreurs.rtm written")
    with open(os.path.join(here, "..", "resources", "billing", "Messages_forestiers.rtm"), "w", encoding="utf-8") as f:
        f.write(forest_messages())
    print("Messages_forestiers.rtm written")
