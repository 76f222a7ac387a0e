// Builds (or finds in the cache) a generated shop database and prints its path.
//   tilo_shopgen [--articles N] [--lines N] [--rebuild]
// Without options: the full shop (30 000 articles, 1 000 000 ticket lines).
#include "shop/shop.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

// Parses the options, then calls EnsureShopDatabase with a scaled ShopSize. Only the database path
// goes to stdout, and progress and timing go to stderr, so a script can capture the path alone. It
// exits 2 on bad usage and 1 when an exception escapes.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The defaults come from a default-constructed ShopSize, so each option only overrides one of
    // them.
    int articles = shop::ShopSize().articles;
    int lines = shop::ShopSize().ticketLines;
    bool rebuild = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // ok starts true so that --rebuild passes. An unknown option, a flag with no value after
        // it, or a value toInt rejects all set it false and end in the usage line. For example,
        // "--articles x" gives ok false and exit code 2.
        bool ok = true;
        if (a == u"--rebuild")
            rebuild = true;
        else if (a == u"--articles" && i + 1 < args.size())
            articles = args[++i].toInt(&ok);
        else if (a == u"--lines" && i + 1 < args.size())
            lines = args[++i].toInt(&ok);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "usage: tilo_shopgen [--articles N] [--lines N] [--rebuild]\n");
            return 2;
        }
    }
    try {
        const auto built =
            shop::EnsureShopDatabase(shop::ShopSize::scaled(articles, lines), rebuild,
                                     [](const QString &s) { std::fprintf(stderr, "%s\n", qPrintable(s)); });
        // built.built is false when an existing database was reused, and then no timing line is
        // printed.
        if (built.built)
            std::fprintf(stderr, "built in %.1f s\n", built.seconds);
        std::printf("%s\n", qPrintable(built.path));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tilo_shopgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
