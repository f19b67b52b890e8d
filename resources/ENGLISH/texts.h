/* English texts of the dialog templates (dialogs.rc), Windows-1252.
   An ampersand marks the access key: keep the keys of one dialog distinct. */

/* Buttons used in several dialogs. */
#define T_OK                    "OK"
/* Cancel and OK carry no ampersand, so they claim no access key. */
#define T_CANCEL                "Cancel"
#define T_HELP                  "&Help"
#define T_YES                   "&Yes"
#define T_NO                    "&No"
#define T_RETRY                 "&Retry"
#define T_BROWSE                "&Browse..."
#define T_INSTALL               "&Install"

/* 131: the update server could not be reached. */
#define T_FAILURE_CAPTION       "No Connection"
/* Names the three ways out that the buttons below offer: install from disk, try again and stop. A
   change to any of those buttons needs the same change here. */
#define T_FAILURE_TEXT          "Cadrelle could not reach the update server. You can install the printer software from the installation files on this computer instead, try the update server again, or stop."
/* The keys of the three choices are I, T and S, all distinct. */
#define T_FAILURE_LOCAL         "&Install from Disk"
#define T_FAILURE_RETRY         "&Try Again"
#define T_FAILURE_STOP          "&Stop"

/* 152: information; the text comes from the program. */
#define T_MESSAGE_CAPTION       "Cadrelle"

/* 153: schedule settings. */
#define T_SCHEDULE_CAPTION      "Automatic Updates"
/* The intro names frequency, time and folder, the fields labelled below, which take the keys O, D,
   T and I. */
#define T_SCHEDULE_INTRO        "Cadrelle can look for new printer software on its own. Choose how often and when it does so, and the folder to install it in."
#define T_SCHEDULE_FREQUENCY    "How &often:"
#define T_SCHEDULE_DAY          "&Day:"
#define T_SCHEDULE_TIME         "&Time:"
#define T_SCHEDULE_FOLDER       "&Installation folder:"

/* 156: the choice at a scheduled start. */
#define T_SCHEDULED_RUN_CAPTION "Automatic Update"
#define T_SCHEDULED_RUN_INTRO   "It is time to look for new printer software."
#define T_SCHEDULED_RUN_GROUP   "What do you want to do?"
/* The three radio buttons take U, N and S, and the change button takes C, so no key repeats among
   them. */
#define T_UPDATE_NOW            "&Update now"
#define T_NOT_NOW               "&Not now, ask me again next time"
#define T_SWITCH_OFF            "&Switch automatic updates off"
/* Points to the Change Schedule button below by what it does, so the two texts must be changed
   together. */
#define T_CHANGE_LABEL          "To choose another day, time or frequency, change the schedule."
#define T_CHANGE_SCHEDULE       "&Change Schedule..."

/* 162: first start without an installation. */
#define T_FIRST_RUN_CAPTION     "Welcome to Cadrelle"
#define T_FIRST_RUN_TEXT        "Cadrelle is not installed on this computer yet. Set up automatic updates to install it and keep your printer software current, or update the printer software once without installing Cadrelle."
/* The two choices take S and U. */
#define T_FIRST_RUN_SCHEDULE    "&Set Up Updates..."
#define T_FIRST_RUN_UPDATE      "&Update Once"

/* 163: account of the scheduled task. */
#define T_ACCOUNT_CAPTION       "Account for Automatic Updates"
#define T_ACCOUNT_TEXT          "Automatic updates run as a scheduled task. Enter the Windows account under which the task runs."
/* User name and password take U and P. */
#define T_USER_NAME             "&User name:"
#define T_PASSWORD              "&Password:"

/* 1016: connection settings. */
#define T_CONNECTION_CAPTION    "Connection Settings"
#define T_CONNECTION_TEXT       "Cadrelle connects to the update server over the Internet. If your computer reaches the Internet through a proxy server, enter its name or address and its port."
/* The proxy check box, the address and the port take U, A and P. */
#define T_USE_PROXY             "&Use a proxy server"
#define T_PROXY_HOST            "&Address:"
#define T_PROXY_PORT            "&Port:"

/* Launcher: About box (100), main dialog (1055), Internet components (1056). */
#define T_ABOUT_CAPTION         "About Fennick"
#define T_ABOUT_NAME            "Fennick, version 1.0"
/* The © sign is a single Windows-1252 byte, so the file must be saved in that code page for the
   resource compiler to keep it. */
#define T_ABOUT_TEXT            "Sets up the printer software and starts Cadrelle, which keeps it current. Copyright © Quorvex."
#define T_LAUNCHER_CAPTION      "Printer Software"
#define T_LAUNCHER_TITLE        "Welcome"
#define T_LAUNCHER_TEXT         "Install the printer software from this disc, or get the newest printer software from the update server."
/* These two texts are shown in the statics beside the two picture buttons. The buttons' own
   captions serve as bitmap resource names and are not these texts. */
#define T_LAUNCHER_FIRST        "Install the printer software from this disc."
#define T_LAUNCHER_SECOND       "Get the newest printer software from the Internet."
#define T_LAUNCHER_OPTION       "&Set up automatic updates"
#define T_INTERNET_CAPTION      "Internet Components Missing"
/* Tells the user to click Install, the visible text of T_INSTALL without its ampersand, so the two
   must stay alike. */
#define T_INTERNET_TEXT         "The Internet components of Windows are not installed on this computer. Click Install to install them now."
