/* See libintl.h: lookups answer the untranslated text. */
#include "libintl.h"

/* An array rather than a literal pointer, because textdomain() hands it out as a writable char
   pointer. */
static char mql_domain[] = "messages";

/* The result is the caller's own pointer with const cast away, so it must be neither written to
   nor freed. */
char *gettext(const char *msgid) { return (char *)msgid; }
char *dgettext(const char *domain, const char *msgid) { (void)domain; return (char *)msgid; }
char *dcgettext(const char *domain, const char *msgid, int category)
{ (void)domain; (void)category; return (char *)msgid; }
/* Only 1 takes the singular; 0 takes the plural, as in English. */
char *ngettext(const char *msgid, const char *msgid_plural, unsigned long n)
{ return (char *)(n == 1 ? msgid : msgid_plural); }
char *dngettext(const char *domain, const char *msgid, const char *msgid_plural, unsigned long n)
{ (void)domain; return (char *)(n == 1 ? msgid : msgid_plural); }
char *dcngettext(const char *domain, const char *msgid, const char *msgid_plural, unsigned long n, int category)
{ (void)domain; (void)category; return (char *)(n == 1 ? msgid : msgid_plural); }
/* The name is not stored: a later null query still answers "messages". */
char *textdomain(const char *domain) { return domain ? (char *)domain : mql_domain; }
char *bindtextdomain(const char *domain, const char *dirname) { (void)domain; return (char *)dirname; }
char *bind_textdomain_codeset(const char *domain, const char *codeset) { (void)domain; return (char *)codeset; }
