#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TInfo_peup : public QWidget {
    Q_OBJECT
public:
    explicit TInfo_peup(QWidget* parent = nullptr);
    // Prepares the sheet before it is shown (the map passes Id_lot "0"). The sheet's work fills it.
    void InitInfo_peup(QObject* Sender, const QString& Id_lot);
};

extern TInfo_peup* Info_peup;
