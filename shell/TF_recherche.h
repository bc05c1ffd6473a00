#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TF_recherche : public QWidget {
    Q_OBJECT
public:
    explicit TF_recherche(QWidget* parent = nullptr);
    // Shows an owner and selects a node under it: Type_aff "M" (map), Cle the lot key, Autre_cle
    // the stand, prescription or "<prescription>-<report>" key. The search tree's work fills it.
    void Affiche_prod(const QString& Type_aff, const QString& Cle, const QString& Autre_cle);
};

extern TF_recherche* F_recherche;
