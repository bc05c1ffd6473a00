#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TRap_enregist_p : public QWidget {
    Q_OBJECT
public:
    explicit TRap_enregist_p(QWidget* parent = nullptr);

    // Prints enr_prop.rtm over the owners and lots of this run's selection (Sel_mult rows of
    // Global_v::Cle_session): the report window's registration page, so the designer (administrator
    // mode), the preview and the missing-template message are the report window's. Option is not used.
    void InitFormulaire(QObject* Sender, const QString& Option);

    // The registration page of the report window.
    static constexpr int Page = 1999;
};

extern TRap_enregist_p* Rap_enregist_p;
