#pragma once
// "Mise à jour des listes Kizeo": runs ListSync once, after the window is first shown, and writes
// its progress lines as they come. While it runs the button reads "Annuler" and stops the run
// (closing the window does the same). The program body also creates one hidden instance, which
// does no work.
#include <QDialog>
#include <functional>

#include "exchange/ListSync.h"

class QPlainTextEdit;
class QPushButton;

class TMAJListesKizeo : public QDialog {
    Q_OBJECT
public:
    // The job receives the progress writer and the question "cancelled?" (asked between requests
    // and while one runs); the default runs against the data module's connections and the
    // FormulairesTerrain/* settings (address, token, certificates, DelaiMs).
    using Job = std::function<ListSync::Result(const std::function<void(const QString&)>& progress,
                                               const std::function<bool()>& cancelled)>;
    explicit TMAJListesKizeo(QWidget* parent = nullptr, Job job = {});

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    bool ran() const { return ran_; }

    static Job defaultJob();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormActivate();
    void SpeedButton1Click();
    Job job_;
    bool ran_ = false;
    bool running_ = false;
    bool cancelled_ = false;
};

extern TMAJListesKizeo* MAJListesKizeo;
