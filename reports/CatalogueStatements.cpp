/*
 * Builds the parameterised statements of the lists, of the invoiced plants and of the works
 * programming grid, each as a Bound of SQL text plus values in placeholder order. Each function
 * starts from a fixed head chosen by the code or the request, then appends the request's Mrequete
 * through joined and, for the lists, an ORDER BY from Mordre. joined hands the condition to
 * ConditionParser with the tables of a FROM part, so every field it names must exist there. Every
 * refusal of the condition or the order comes out as a DatasetError with a French message.
 */
#include "reports/CatalogueStatements.h"

#include <QRegularExpression>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/NameOrder.h"
#include "reports/ConditionParser.h"

namespace CatalogueStatements {

using ConditionText::Bound;

// parse returns an empty Bound for a blank condition, and the empty Bound returned here then adds
// nothing to the caller's statement; otherwise the joiner comes first and the parsed values follow
// in order.
Bound joined(const QString& joiner, const QString& condition, const QString& statement, const QSqlDatabase& db)
{
    Bound parsed = ConditionParser::parse(condition, ConditionParser::tablesOf(statement), db);
    if (parsed.text.isEmpty()) return {};
    Bound out{joiner, {}};
    out += parsed;
    return out;
}

QString listMapField(QChar letter)
{
    if (letter == 'L') return QStringLiteral("ID_PROP");
    if (letter == 'M') return QStringLiteral("ID_PEUP");
    if (letter == 'C') return QStringLiteral("ID_PRESC");
    return {};
}

Bound list(const CatalogueCodes::Code& code, const CatalogueRequest& request, const QSqlDatabase& db)
{
    // Written as the lists have always been: double-quoted values are bound like the condition's.
    QString head;
    QString joiner = QStringLiteral(" AND ");
    // The second character of the code, e.g. "C2" gives "2"; a one-character code gives an empty
    // text and so the plain variant.
    const QString variant = code.code.mid(1, 1);
    switch (code.listLetter.unicode()) {
    case 'P':
        head = "SELECT * FROM Inf_prod P";
        // The P head has no WHERE of its own, so the condition must open it instead of extending
        // it.
        joiner = QStringLiteral(" WHERE ");
        break;
    case 'L':
        head = "SELECT L.No_act as No_act,L.No_prop as No_prop,P.*,L.*,LL.*,M.*,C.* "
               "FROM Inf_prod P, Inf_prop L, List_lot LL,Municipa M, U_cadast C "
               "WHERE P.No_act = L.No_act AND L.No_act = LL.No_act AND L.No_prop = LL.No_prop "
               "AND L.Municip = M.Code_munic AND L.Unite_c = C.Code_cadas";
        break;
    case 'A':
        head = "SELECT * FROM Inf_prod P,[Action] A WHERE P.No_act = A.No_act";
        break;
    case 'M':
        head = "SELECT * FROM Inf_prod P, Inf_prop L, Inf_peup M WHERE P.No_act = L.No_act AND L.Id_prop = M.Id_prop";
        break;
    case 'C':
        // Variant 2 also joins Taux TA on Code_int and Env_budget, so only lines that have a rate
        // row are listed.
        head = variant == "2"
                   ? "SELECT T.*,C.*,L.*,P.*,M.Nom_munic,U.Nom_cadas,D.Traitement FROM Banque_t T,Inf_pres C,"
                     "Inf_prop L,Inf_prod P,Travaux D,Taux TA, Municipa M,U_cadast U WHERE T.No_presc = C.No_presc "
                     "AND C.Id_prop=L.Id_prop AND L.no_act=P.No_act AND T.Code_int=D.Code_int AND T.Env_budget = "
                     "TA.Env_budget AND T.Code_int = TA.Code_int AND L.Municip=M.Code_munic AND "
                     "L.Unite_c=U.Code_cadas AND T.Etat = \"PS\""
                   : "SELECT T.*,C.*,L.*,P.*,M.Nom_munic,U.Nom_cadas,D.Traitement FROM Banque_t T,Inf_pres C,"
                     "Inf_prop L,Inf_prod P,Travaux D,Municipa M,U_cadast U WHERE T.No_presc = C.No_presc AND "
                     "C.Id_prop=L.Id_prop AND L.no_act=P.No_act AND T.Code_int=D.Code_int AND "
                     "L.Municip=M.Code_munic AND L.Unite_c=U.Code_cadas AND T.Etat = \"PS\"";
        break;
    case 'E':
        head = "SELECT T.*,C.*,L.*,P.*,M.Nom_munic FROM Banque_f T, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M "
               "WHERE T.No_presc = C.No_presc AND C.Id_prop = L.Id_prop AND L.No_act = P.No_act "
               "AND L.Municip = M.Code_munic";
        break;
    case 'X':
        head = "SELECT T.*,C.*,L.*,P.*,M.Nom_munic,U.Nom_cadas,D.Traitement FROM Banque_f T,Inf_rap R, Inf_pres C,"
               "Inf_prop L,Inf_prod P,Travaux D,Municipa M,U_cadast U WHERE T.No_presc = R.No_presc AND T.No_rap = "
               "R.No_rap AND R.No_presc = C.No_presc AND C.Id_prop=L.Id_prop AND L.no_act=P.No_act AND "
               "T.Code_int=D.Code_int AND L.Municip=M.Code_munic AND L.Unite_c=U.Code_cadas";
        break;
    default:
        // Any list letter outside P, L, A, M, C, E and X.
        throw DatasetError(QStringLiteral("Le code de rapport « %1 » est inconnu.").arg(code.code));
    }
    Bound out = ConditionText::bind(head, db);
    // The condition is checked against the aliases of the head's FROM part, so a field of a table
    // the head does not join is refused.
    out += joined(joiner, request.Mrequete, head, db);
    // A blank or all-space Mordre gives no ORDER BY; otherwise every field of it must exist in the
    // head's tables.
    if (!request.Mordre.trimmed().isEmpty())
        out += QStringLiteral(" ORDER BY ")
               + ConditionParser::order(request.Mordre, ConditionParser::tablesOf(head), db);
    return out;
}

Bound plantStock(const CatalogueRequest& request, const QSqlDatabase& db)
{
    // Each request once, when one invoiced line of its work meets the condition: a report that
    // invoices its activity on several lines does not print its plants again for each.
    const QString tables = QStringLiteral("FROM Demande D, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M, Stock_98 S, "
                                          "Banque_f T");
    // The last FROM of this head is the one inside EXISTS, which holds only Banque_f T, so the
    // condition is read against the separate tables list above to reach the aliases of the outer
    // query as well as T.
    Bound out{QStringLiteral("SELECT D.*,L.*,P.*,M.*,S.* FROM Demande D, Inf_pres C, Inf_prop L, Inf_prod P, "
                             "Municipa M, Stock_98 S WHERE D.Code_stock = S.No_stock AND D.No_presc = C.No_presc AND "
                             "C.ID_PROP = L.ID_PROP AND L.no_act = P.No_act AND L.Municip = M.Code_munic AND EXISTS "
                             "(SELECT 1 FROM Banque_f T WHERE T.Code_act = D.Code_act AND T.No_presc = D.No_presc "
                             "AND T.No_rap = D.No_rap"),
              {}};
    // The condition is appended inside the EXISTS subquery, before its closing parenthesis, so it
    // limits which invoiced line must exist.
    out += joined(QStringLiteral(" AND "), request.Mrequete, tables, db);
    // Closes the EXISTS opened in the head; without it the statement would not parse.
    out += QStringLiteral(") ORDER BY S.No_stock");
    return out;
}

Bound programming(const CatalogueRequest& request, const QSqlDatabase& db)
{
    Bound out;
    // With the state PG the lines reach the property through their own id_prop and Inf_pres is not
    // joined, so a condition naming C fields is refused in that case.
    if (ConditionText::hasItem(request.Metat, QStringLiteral("PG")))
        out.text = QStringLiteral(
            "SELECT P.Nom_prod,L.No_prop,D.Code_Act,D.Code_trav,T.Superf_p,T.S_program,T.program,T.Env_budget,"
            "L.Unite_c,L.rang,L.Lot,T.Code_int,L.Id_prop,T.ID FROM Banque_t T, Inf_prop L, Inf_prod P, Travaux D "
            "WHERE T.id_prop = L.ID_PROP AND L.no_act = P.No_act AND T.Code_int = D.Code_int");
    else
        out.text = QStringLiteral(
            "SELECT P.Nom_prod,L.No_prop,C.No_presc,C.PNo_parc,T.S_program,D.Code_Act,D.Code_trav,T.Superf_p,"
            "T.program,T.Env_budget,L.Unite_c,L.rang,L.Lot,T.Code_int,L.Id_prop,T.ID FROM Banque_t T, Inf_pres C, "
            "Inf_prop L, Inf_prod P, Travaux D WHERE T.No_presc = C.No_presc AND C.ID_PROP = L.ID_PROP AND "
            "L.no_act = P.No_act AND T.Code_int = D.Code_int");
    // The condition is read against the tables of whichever statement was chosen above.
    out += joined(QStringLiteral(" AND "), request.Mrequete, out.text, db);
    // Producer names sort in the name order of NAME_ORDER_COLLATE, then by property number within
    // a producer.
    out += QStringLiteral(" ORDER BY P.Nom_prod " NAME_ORDER_COLLATE ",L.No_prop");
    return out;
}

} // namespace CatalogueStatements
