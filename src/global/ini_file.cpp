/*
 * Holds a settings file as a list of sections of lines. Each line keeps its raw text and, for key
 * lines, a trimmed key and value, so toText writes comments and unknown entries back unchanged.
 * Each write goes into both the in-memory sections and changes_. save rereads the file, replays
 * changes_ on a fresh copy through setValue and removeKey, writes it through QSaveFile and then
 * adopts the merged result.
 */
#include "global/ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

IniFile::IniFile(QString path) : path_(std::move(path))
{
}

void IniFile::load()
{
    QString text; // stays empty when the file cannot be read
    readText(&text, nullptr);
    parse(text);
}

bool IniFile::readText(QString *text, QString *error) const
{
    text->clear();
    QFile f(path_);
    // A missing file is not an error. It reads as empty text, so a later save creates it.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // Files from older installations may be in a Windows code page: fall back
    // to Latin-1 when the bytes are not valid UTF-8.
    const QByteArray bytes = f.read(4 * 1024 * 1024);
    QStringDecoder utf8(QStringDecoder::Utf8);
    *text = utf8.decode(bytes);
    if (utf8.hasError())
        *text = QString::fromLatin1(bytes);
    // Strips the byte order mark; otherwise a first line such as "[SECTION]" would not start with
    // '[' and would be missed as a header.
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    return true;
}

void IniFile::parse(const QString &text)
{
    sections_.clear();
    changes_.clear();
    // The first section is always the unnamed block for lines before any header, so a file that
    // opens with comments keeps them in place.
    sections_.push_back(Section{});
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString raw = lines[n];
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        // Text ending in "\n" splits into a final empty element. For example, "a=1\r\n" gives
        // "a=1\r" and "". Dropping it stops each save from adding one more blank line.
        if (n == lines.size() - 1 && raw.isEmpty())
            break;
        const QString t = raw.trimmed();
        // Only the trimmed name is kept, so "[ Db ]" is written back as "[Db]".
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            sections_.push_back(Section{t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        Line line;
        line.raw = raw;
        const qsizetype eq = raw.indexOf(u'=');
        // A line whose trimmed text starts with ';' is a comment even if it holds '='. A line with
        // nothing before '=' gets an empty key, so toText writes it back from raw.
        if (eq > 0 && !t.startsWith(u';')) {
            line.key = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1).trimmed();
        }
        sections_.back().lines.push_back(line);
    }
}

QString IniFile::toText() const
{
    QString out;
    for (const Section &s : sections_) {
        // The header is left out only for the leading unnamed block. A later section with an empty
        // name, read from "[]", still writes its header.
        if (!s.name.isEmpty() || &s != &sections_.front())
            out += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Line &l : s.lines) {
            // Key lines are rebuilt, so "Port = 80" comes back as "Port=80". Every line ends with
            // CRLF whatever the input used.
            if (l.key.isEmpty())
                out += l.raw;
            else
                out += l.key + u'=' + l.value;
            out += QStringLiteral("\r\n");
        }
    }
    return out;
}

bool IniFile::save(QString *error)
{
    // Start again from what the file holds now: an administrator may have
    // changed a key (a password, say) since the program read it.
    QString text;
    if (!readText(&text, error))
        return false;
    IniFile merged(path_);
    merged.parse(text);
    // Changes are replayed in the order they were made, so a later write or erase of the same key
    // wins.
    for (const Change &c : changes_) {
        if (c.value)
            merged.setValue(c.section, c.key, *c.value);
        else
            merged.removeKey(c.section, c.key);
    }
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.write(merged.toText().toUtf8());
    // On any failure, changes_ is kept, so the object still holds its edits and a later save can
    // try again.
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // The object now holds the keys others changed on disk together with its own writes.
    sections_ = std::move(merged.sections_);
    changes_.clear();
    return true;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    for (Section &s : sections_)
        if (!s.name.isEmpty() && s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    // Calls the non-const overload, which only reads.
    return const_cast<IniFile *>(this)->findSection(name);
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : sections_)
        if (!s.name.isEmpty())
            out << s.name;
    return out;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return std::nullopt;
    for (const Line &l : s->lines)
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return l.value;
    return std::nullopt;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    auto v = value(section, key);
    return v ? *v : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    auto v = value(section, key);
    if (!v)
        return def;
    bool ok = false;
    // Text such as "abc", or a number outside the int range, makes toInt fail, and the default is
    // returned.
    const int i = v->trimmed().toInt(&ok);
    return ok ? i : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Any nonzero integer reads as true, for example "2". Non-numeric text such as "yes" gives the
    // default.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

Money IniFile::readMoney(const QString &section, const QString &key, Money def) const
{
    auto v = value(section, key);
    if (!v)
        return def;
    return Money::parseOr(*v, def);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Line breaks would split the entry in two on the next read.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    setValue(section, key, v);
    // The cleaned value is recorded, so save replays exactly the text held in memory.
    changes_.push_back(Change{section, key, v});
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        // Keeps the layout parse sets up, with the unnamed block first. Only an object that was
        // never parsed can arrive here empty.
        if (sections_.empty())
            sections_.push_back(Section{});
        sections_.push_back(Section{section, {}});
        s = &sections_.back();
    }
    for (Line &l : s->lines)
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            // Updates the first matching line in place, so the key keeps its position in the file.
            l.value = value;
            return;
        }
    // keep trailing blank lines after the new key
    auto it = s->lines.end();
    // For example, with lines "a=1", "" and "", the new key goes after "a=1". A ";comment" line is
    // not blank, so the key is placed after it.
    while (it != s->lines.begin() && (it - 1)->key.isEmpty() && (it - 1)->raw.trimmed().isEmpty())
        --it;
    s->lines.insert(it, Line{QString(), key, value});
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeMoney(const QString &section, const QString &key, Money value)
{
    writeString(section, key, value.toShortString());
}

void IniFile::eraseKey(const QString &section, const QString &key)
{
    removeKey(section, key);
    // The erase is recorded even when the key is absent here, so save also removes it if someone
    // else added it to the file.
    changes_.push_back(Change{section, key, std::nullopt});
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    // Removes every line carrying the key, duplicates included.
    std::erase_if(s->lines,
                  [&](const Line &l) { return !l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0; });
}
