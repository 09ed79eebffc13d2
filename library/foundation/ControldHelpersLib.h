#pragma once

class QComboBox;
class QListWidget;

namespace foundation {

class ControldHelpersLib final {
public:
    ControldHelpersLib() = delete;

    // Selects the first entry whose item data (Qt::UserRole) equals the
    // value, or nothing (-1) when no entry has it.
    static void SelectByItemData(long value, QComboBox* box);
    static void SelectByItemData(long value, QListWidget* box);
};

} // namespace foundation
