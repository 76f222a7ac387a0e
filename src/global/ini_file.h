#pragma once
// A Windows-style settings file: [SECTION] headers and key=value lines.
// Sections and keys compare case-insensitively; unknown sections, keys and
// comment lines are kept in place when the file is written back, and writing
// goes through a temporary file so a crash never leaves half a file.
// Saving reads the file again and writes only the keys written (or erased)
// through this object since it was loaded: a key that someone else changed in
// the meantime keeps their value.

#include "global/money.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(QString path);

    // Reads the file; a missing or unreadable file leaves the content empty.
    void load();
    // Reads the file again, applies the keys written since the last load or
    // save and writes the result atomically; afterwards the object holds what
    // the file holds. Returns false (with `error` set) when it cannot, the file
    // being left as it was.
    bool save(QString *error = nullptr);

    const QString &path() const { return path_; }
    void setPath(const QString &p) { path_ = p; }

    // Replaces the content by the text; nothing counts as written.
    void parse(const QString &text);
    QString toText() const;

    std::optional<QString> value(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const { return value(section, key).has_value(); }
    bool hasSection(const QString &section) const;
    QStringList sections() const;

    // Readers with a default, in the manner of the settings file API: a value
    // that does not convert gives the default.
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    Money readMoney(const QString &section, const QString &key, Money def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value); // 1 / 0
    void writeMoney(const QString &section, const QString &key, Money value);
    void eraseKey(const QString &section, const QString &key);

private:
    struct Line {
        QString raw; // original text for comments and blank lines
        QString key; // empty for non key lines
        QString value;
    };
    struct Section {
        QString name; // empty name: lines before the first header
        std::vector<Line> lines;
    };
    // A key written or erased since the last load or save.
    struct Change {
        QString section;
        QString key;
        std::optional<QString> value; // none: erased
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);
    // The file's text; false when it exists but cannot be read.
    bool readText(QString *text, QString *error) const;

    QString path_;
    std::vector<Section> sections_;
    std::vector<Change> changes_;
};
