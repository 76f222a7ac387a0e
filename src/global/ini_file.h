#pragma once
// A Windows-style settings file: [SECTION] headers and key=value lines.
// Sections and keys compare case-insensitively; unknown sections, keys and
// comment lines are kept in place when the file is written back, and writing
// goes through a temporary file so a crash never leaves half a file.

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
    // Writes atomically; returns false (with `error` set) when it cannot.
    bool save(QString *error = nullptr) const;

    const QString &path() const { return path_; }
    void setPath(const QString &p) { path_ = p; }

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
        QString raw;       // original text for comments and blank lines
        QString key;       // empty for non key lines
        QString value;
    };
    struct Section {
        QString name;      // empty name: lines before the first header
        std::vector<Line> lines;
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QString path_;
    std::vector<Section> sections_;
};
