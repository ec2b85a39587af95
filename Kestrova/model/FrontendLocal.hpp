#pragma once
// Where the web console's entry page lives: the copy installed with the
// application first, then "Frontend/index.html" in the working directory or
// one of its four nearest ancestors.

#include <QString>
#include <QUrl>

#include <optional>

namespace kv::FrontendLocal {

// The installed copy, relative to the directory of the executable.
QString caminhoNoPacote(const QString& diretorioDoApp);

// The file address of the entry page, or none.
std::optional<QUrl> url(const QString& diretorioDoApp, const QString& diretorioInicial);
// The same from the running executable and the current working directory.
std::optional<QUrl> url();

}  // namespace kv::FrontendLocal
