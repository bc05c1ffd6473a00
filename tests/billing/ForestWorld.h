#pragma once
// The transfer world with the forest exchange files laid in the agency's folder (the program's
// layout plus four fields of each kind, F_PETIT, F_ENTIER, F_REEL and F_TEXTE), a dictionary the
// test chooses, and more prescriptions in the dispatch.
#include <QMap>
#include <QStringList>
#include <QVector>

#include "TransferWorld.h"
#include "billing/ForestTransfer.h"
#include "billing/ForestValidation.h"

class ForestWorld : public TransferWorld {
public:
    explicit ForestWorld(Engine engine = Engine::Sqlite);

    // Another prescription of the dispatch, a copy of the world's (its lines, plants, texts and
    // species rows) under the number no.
    void copyPrescription(const QString& no);
    // The rows of the temporary table copie added to the table and copie dropped; newId: the
    // copies take new numbers of the table's key ID.
    void copyRows(const QString& table, bool newId = true);
    // Dict_champ_v replaced by these rows, in this stored order.
    void setDictionary(const QVector<ForestTransfer::DictionaryRow>& rows);

    TransferSelection forestDispatch(TransferSelection::Destination d = TransferSelection::Destination::Forestier) const
    {
        return TransferLoading::dispatch(main(), DispatchNo, d);
    }
    ForestValidationResult validateForest(const TransferSelection& selection, QStringList* shown = nullptr);
    // The transfer into the world's folder; false with *error.
    bool transfer(const TransferSelection& selection, QString* error = nullptr, QStringList* memo = nullptr,
                  DbfFileSet::FileOps* ops = nullptr);

    // A forest file as python3-dbfread reads it: each record as field → text.
    QVector<QMap<QString, QString>> readBack(const QString& fileName) const;
};
