/* The launcher's own string table (fennick.rc). Its visible texts come from
   the resource library; these stand in where the library has none, and say
   so when the library itself cannot be found. #defines only: the resource
   compiler reads this too. */
#ifndef QV_LAUNCHER_OWN_TEXTS_H
#define QV_LAUNCHER_OWN_TEXTS_H

#define IDS_OWN_ABOUT_MENU     101
#define IDS_OWN_CANCEL_TEXT    102
#define IDS_OWN_CANCEL_TITLE   103
#define IDS_OWN_CAPTION        104
#define IDS_OWN_NO_LIBRARY     105
#define IDS_OWN_NO_WINDOW      106

#endif
