#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TRap_enregist_p : public QWidget {
    Q_OBJECT
public:
    explicit TRap_enregist_p(QWidget* parent = nullptr);
};

extern TRap_enregist_p* Rap_enregist_p;
