// The operation list of the wizard. It tells of the closing of its drop-down list, once the
// selection made there is set; a change of selection is QComboBox's currentIndexChanged.
#pragma once

#include <QComboBox>

#include <functional>

namespace zendra {

class OperationCombo : public QComboBox {
public:
    OperationCombo(QWidget* parent, std::function<void()> onCloseUp);

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onCloseUp;
    bool m_open = false;
};

}  // namespace zendra
