#pragma once
// The code page a layer's table is read and rewritten in, and what a rewrite does so that its texts
// come out of it as they were stored. A table keeps the code page it declares (.cpg, language
// byte), whatever the layer's entry in the project file says; one that declares none (a backup, a
// file from another tool) is read in the code page its bytes fit (DbfTextFit). Stored texts that
// code page does not give back (a character cut by its field's width, bytes of another code page)
// are put back byte for byte after the rewrite, never as replacement characters; a new text the
// code page cannot hold as given refuses the rewrite.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include "platform/DbfTextFit.h"

class QTextCodec;
class QgsFeature;
class QgsVectorLayer;
struct LayerEdit;

namespace LayerTexts {

// The code page the shapefile's table is read in, as a Qt codec name; empty when neither the
// table nor its bytes tell (plain ASCII texts).
QByteArray codePageOf(const QString& shp);

// Makes the layer read its table in that code page; answers the code page the layer reads in
// now, empty when it has no data provider.
QString readInItsCodePage(QgsVectorLayer* layer, const QString& shp);

// The French refusal for a text the edit writes that the codec cannot write as given (a character
// the code page lacks, a replacement character taken from an unreadable stored text); empty when
// every text can be written.
QString unwritableText(const QgsVectorLayer* layer, const LayerEdit& edit, QTextCodec* codec);

// The stored texts of one rewrite to be put back as they were: those the codec does not give back,
// of the shapes the rewrite keeps and the fields it does not overwrite.
class Keeper {
public:
    // False with a French message when the table cannot be read.
    bool prepare(const QgsVectorLayer* layer, const QString& shp, QTextCodec* codec, const LayerEdit& edit, QString* error);
    // A shape kept, written as the row-th record: its texts to be put back are written blank, so
    // that no replacement character lengthens them, and noted for putBack.
    void carry(QgsFeature& feature, int row);
    // Writes the noted texts into the table written; false with a French message.
    bool putBack(const QString& dbf, QString* error) const;

private:
    struct Kept {
        int layerField = -1;
        DbfTextFit::Unfit stored;
    };
    QHash<qint64, QVector<Kept>> kept_; // by feature id
    QVector<DbfTextFit::Cell> cells_;
};

// The French refusal for a rewrite that widened fields of the table (before: the layer's table,
// after: the one written); empty when none grew.
QString widened(const QString& layerName, const QString& before, const QString& after);

} // namespace LayerTexts
