#pragma once
// "Mise à jour des listes Kizeo": runs ListSync once, after the window is first shown, and writes
// its progress lines as they come. The program body also creates one hidden instance, which does
// no work.
#include <QDialog>
#include <functional>

#include "exchange/ListSync.h"

class QPlainTextEdit;
class QPushButton;

class TMAJListesKizeo : public QDialog {
    Q_OBJECT
public:
    // The job receives the progress writer; the default runs against the data module's
    // connections and the FormulairesTerrain/* settings.
    using Job = std::function<ListSync::Result(const std::function<void(const QString&)>&)>;
    explicit TMAJListesKizeo(QWidget* parent = nullptr, Job job = {});

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    bool ran() const { return ran_; }

    static Job defaultJob();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    Job job_;
    bool ran_ = false;
};

extern TMAJListesKizeo* MAJListesKizeo;
