/*
 * Copies out of the list settings what the web forms use; BoardPage is held as a pointer, the
 * other members as values.
 */
#include "web/web_settings.h"

#include "config/code_pages.h"

WebSettings WebSettingsOf(const ListSettings& settings) {
  WebSettings web;
  web.Cutoff = WebCutoffOf(settings);
  web.BoardName = settings.BoardName;
  web.BoardPage = &BoardCodePage(settings);
  web.DownloadUrls = settings.DownloadUrls;
  web.SiteUrl = settings.SiteUrl;
  web.CdRomDates = settings.CdRomDates;
  web.Feed = settings.AtomFeed;
  web.Search = settings.SiteSearch;
  web.PageRows = settings.PageRows;
  return web;
}
