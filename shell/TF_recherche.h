#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TF_recherche : public QWidget {
    Q_OBJECT
public:
    explicit TF_recherche(QWidget* parent = nullptr);
};

extern TF_recherche* F_recherche;
