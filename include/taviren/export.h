/* What the shared library exports: the public API's functions and classes
   and nothing else (the rest of the core is built with hidden visibility). */
#ifndef TAVIREN_EXPORT_H
#define TAVIREN_EXPORT_H

#if defined(__GNUC__)
#define TAVIREN_API __attribute__((visibility("default")))
#else
#define TAVIREN_API
#endif

#endif
