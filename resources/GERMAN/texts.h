/* Deutsche Texte der Dialogvorlagen (dialogs.rc), Windows-1252.
   Das kaufmännische Und markiert die Zugriffstaste: je Dialog jede Taste nur einmal. */

/* Gemeinsame Schaltflächen. */
#define T_OK                    "OK"
/* Abbrechen and OK have no ampersand, so they take no access key. */
#define T_CANCEL                "Abbrechen"
#define T_HELP                  "&Hilfe"
#define T_YES                   "&Ja"
#define T_NO                    "&Nein"
#define T_RETRY                 "&Wiederholen"
#define T_BROWSE                "&Durchsuchen..."
#define T_INSTALL               "&Installieren"

/* 131: Der Aktualisierungsserver ist nicht erreichbar. */
#define T_FAILURE_CAPTION       "Keine Verbindung"
/* Names the three choices the buttons below offer: install from disk, try again and stop. It must
   follow any change to their wording. */
#define T_FAILURE_TEXT          "Cadrelle konnte den Aktualisierungsserver nicht erreichen. Sie können die Druckersoftware stattdessen aus den Installationsdateien auf diesem Computer installieren, den Server erneut versuchen oder abbrechen."
/* The key sits on the i of installieren. The three choices then take I, E and B, apart from the H
   of &Hilfe. */
#define T_FAILURE_LOCAL         "Vom Datenträger &installieren"
#define T_FAILURE_RETRY         "&Erneut versuchen"
#define T_FAILURE_STOP          "&Beenden"

/* 152: Hinweis; der Text kommt vom Programm. */
#define T_MESSAGE_CAPTION       "Cadrelle"

/* 153: Zeitplan. */
#define T_SCHEDULE_CAPTION      "Automatische Aktualisierung"
#define T_SCHEDULE_INTRO        "Cadrelle kann selbständig nach neuer Druckersoftware suchen. Wählen Sie, wie oft und wann das geschieht, und den Ordner für die Installation."
/* The key sits on f, not on the initial H, which &Hilfe already holds. The other fields take T, U
   and I, and &Durchsuchen takes D. */
#define T_SCHEDULE_FREQUENCY    "Häu&figkeit:"
#define T_SCHEDULE_DAY          "&Tag:"
#define T_SCHEDULE_TIME         "&Uhrzeit:"
#define T_SCHEDULE_FOLDER       "&Installationsordner:"

/* 156: die Wahl bei einem geplanten Start. */
#define T_SCHEDULED_RUN_CAPTION "Automatische Aktualisierung"
/* The caption above uses the same words as the schedule dialog's caption, so the schedule dialog
   and the scheduled-run dialog show one title. */
#define T_SCHEDULED_RUN_INTRO   "Es ist Zeit, nach neuer Druckersoftware zu suchen."
#define T_SCHEDULED_RUN_GROUP   "Was möchten Sie tun?"
/* The radio buttons take J, N and A. Zeitplan än&dern below takes d, which none of these three
   uses. */
#define T_UPDATE_NOW            "&Jetzt aktualisieren"
#define T_NOT_NOW               "&Nicht jetzt, beim nächsten Mal wieder fragen"
#define T_SWITCH_OFF            "Automatische Aktualisierung &ausschalten"
/* Points to the Zeitplan ändern button below, so the two texts must be changed together. */
#define T_CHANGE_LABEL          "Um einen anderen Tag, eine andere Uhrzeit oder Häufigkeit zu wählen, ändern Sie den Zeitplan."
#define T_CHANGE_SCHEDULE       "Zeitplan än&dern..."

/* 162: erster Start ohne Installation. */
#define T_FIRST_RUN_CAPTION     "Willkommen bei Cadrelle"
#define T_FIRST_RUN_TEXT        "Cadrelle ist auf diesem Computer noch nicht installiert. Richten Sie die automatische Aktualisierung ein, um Cadrelle zu installieren und Ihre Druckersoftware aktuell zu halten, oder aktualisieren Sie die Software einmalig, ohne Cadrelle zu installieren."
/* Einrichten takes E, so Einmal aktualisieren, which also begins with E, takes a. */
#define T_FIRST_RUN_SCHEDULE    "&Einrichten..."
#define T_FIRST_RUN_UPDATE      "Einmal &aktualisieren"

/* 163: Konto der geplanten Aufgabe. */
#define T_ACCOUNT_CAPTION       "Konto für die automatische Aktualisierung"
#define T_ACCOUNT_TEXT          "Die automatische Aktualisierung läuft als geplante Aufgabe. Geben Sie das Windows-Konto ein, unter dem die Aufgabe ausgeführt wird."
/* User name and password take B and K. */
#define T_USER_NAME             "&Benutzername:"
#define T_PASSWORD              "&Kennwort:"

/* 1016: Verbindungseinstellungen. */
#define T_CONNECTION_CAPTION    "Verbindungseinstellungen"
#define T_CONNECTION_TEXT       "Cadrelle verbindet sich über das Internet mit dem Aktualisierungsserver. Wenn Ihr Computer das Internet über einen Proxyserver erreicht, geben Sie dessen Namen oder Adresse und den Port ein."
#define T_USE_PROXY             "&Proxyserver verwenden"
#define T_PROXY_HOST            "&Adresse:"
/* The key sits on o because &Proxyserver verwenden already holds P. The address takes A. */
#define T_PROXY_PORT            "P&ort:"

/* Startprogramm: Info (100), Hauptdialog (1055), Internetkomponenten (1056). */
#define T_ABOUT_CAPTION         "Info über Fennick"
#define T_ABOUT_NAME            "Fennick, Version 1.0"
/* © is a single Windows-1252 byte, so the file must stay in that encoding. */
#define T_ABOUT_TEXT            "Installiert die Druckersoftware und startet Cadrelle, das sie aktuell hält. Copyright © Quorvex."
#define T_LAUNCHER_CAPTION      "Druckersoftware"
#define T_LAUNCHER_TITLE        "Willkommen"
#define T_LAUNCHER_TEXT         "Installieren Sie die Druckersoftware von diesem Datenträger, oder holen Sie die neueste Druckersoftware vom Aktualisierungsserver."
/* Text for the statics beside the two picture buttons of the main launcher dialog. */
#define T_LAUNCHER_FIRST        "Die Druckersoftware von diesem Datenträger installieren."
#define T_LAUNCHER_SECOND       "Die neueste Druckersoftware aus dem Internet holen."
#define T_LAUNCHER_OPTION       "&Automatische Aktualisierung einrichten"
#define T_INTERNET_CAPTION      "Internetkomponenten fehlen"
/* Refers to the button by Installieren, the visible text of T_INSTALL without its ampersand, so
   both must change together. */
#define T_INTERNET_TEXT         "Die Internetkomponenten von Windows sind auf diesem Computer nicht installiert. Klicken Sie auf Installieren, um sie jetzt zu installieren."
