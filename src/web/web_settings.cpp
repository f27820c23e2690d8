#include "web/web_settings.h"

WebSettings WebSettingsOf(const ListSettings& settings) {
  WebSettings web;
  web.Cutoff = WebCutoffOf(settings);
  web.BoardName = settings.BoardName;
  web.DownloadUrls = settings.DownloadUrls;
  web.SiteUrl = settings.SiteUrl;
  web.CdRomDates = settings.CdRomDates;
  web.Feed = settings.AtomFeed;
  web.Search = settings.SiteSearch;
  web.PageRows = settings.PageRows;
  return web;
}
