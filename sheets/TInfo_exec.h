#pragma once
#include <QWidget>

// Created hidden at start-up; does no work when created.
class TInfo_exec : public QWidget {
    Q_OBJECT
public:
    explicit TInfo_exec(QWidget* parent = nullptr);
    // Prepares the sheet before it is shown (the map passes an empty Id_presc). The sheet's work
    // fills it.
    void InitInfo_exec(QObject* Sender, const QString& Id_presc);
    // What the navigator's edit and post buttons do (the map's association presses them); false
    // when the sheet refused. The sheet's work fills it.
    enum class NavigatorButton { Edit, Post };
    bool DBNavigator1Click(NavigatorButton Button);
};

extern TInfo_exec* Info_exec;
