#pragma once
// Where the web console's front end lives and which of its files may be
// served: only the copy installed with the application (next to the
// executable, as <prefix>/share/kestrova/Frontend) or the copy in the build
// tree the executable was built in, never anything found from the working
// directory. The page is served through a private URL scheme that answers
// only files inside that directory.

#include <QString>
#include <QUrl>
#include <optional>

namespace kv::FrontendLocal {

// The scheme and host the console page is served on.
inline constexpr char kEsquema[] = "kestrova-console";
inline constexpr char kHost[] = "app";

// The installed copy's entry page, relative to the directory of the executable.
QString caminhoNoPacote(const QString& diretorioDoApp);

// The front end's directory (canonical), or none: the installed copy next to
// the executable first, then `diretorioDaCompilacao`. A candidate counts only
// when it holds an index.html file and neither it nor the two directories
// above it can be changed by anyone but root or this user, so that a copy of
// the executable in a shared directory (/tmp) cannot be handed a planted
// front end.
std::optional<QString> diretorio(const QString& diretorioDoApp, const QString& diretorioDaCompilacao);
// The same from the running executable and the build tree it was built in.
std::optional<QString> diretorio();

// "kestrova-console://app/index.html" when a front end is found, or none.
std::optional<QUrl> url();

// The file a request for `caminho` (the URL's path, percent-decoded) names
// inside `raiz`, canonical, or none: no ".." segment, no backslash or NUL,
// nothing that resolves (through symbolic links too) outside the directory,
// and only regular files.
std::optional<QString> arquivoServido(const QString& raiz, const QString& caminho);

}  // namespace kv::FrontendLocal
