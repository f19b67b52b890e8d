/* Textes français des modèles de dialogue (dialogs.rc), Windows-1252.
   L'esperluette marque la touche d'accès : une seule fois par touche et par dialogue. */

/* Boutons communs. */
#define T_OK                    "OK"
/* Annuler and OK have no ampersand, so they claim no access key. */
#define T_CANCEL                "Annuler"
#define T_HELP                  "&Aide"
#define T_YES                   "&Oui"
#define T_NO                    "&Non"
#define T_RETRY                 "&Réessayer"
#define T_BROWSE                "&Parcourir..."
#define T_INSTALL               "&Installer"

/* 131 : le serveur de mise à jour est injoignable. */
#define T_FAILURE_CAPTION       "Pas de connexion"
/* Names the three choices the buttons below offer: install from disk, try again and stop. It must
   follow any change to their wording. */
#define T_FAILURE_TEXT          "Cadrelle n'a pas pu joindre le serveur de mise à jour. Vous pouvez installer le logiciel d'imprimante à partir des fichiers d'installation présents sur cet ordinateur, réessayer de joindre le serveur ou arrêter."
#define T_FAILURE_LOCAL         "&Installer depuis le disque"
#define T_FAILURE_RETRY         "&Réessayer"
/* The key sits on t, not on the initial A, so it stays clear of the A of &Aide. The choices of
   this dialog then take I, R and T. */
#define T_FAILURE_STOP          "Arrê&ter"

/* 152 : information ; le texte vient du programme. */
#define T_MESSAGE_CAPTION       "Cadrelle"

/* 153 : planification. */
#define T_SCHEDULE_CAPTION      "Mises à jour automatiques"
#define T_SCHEDULE_INTRO        "Cadrelle peut rechercher automatiquement les nouvelles versions du logiciel d'imprimante. Choisissez la fréquence et le moment de cette recherche, ainsi que le dossier d'installation."
/* The four fields take F, J, H and D, none of them equal to the P of &Parcourir or the A of &Aide. */
#define T_SCHEDULE_FREQUENCY    "&Fréquence :"
#define T_SCHEDULE_DAY          "&Jour :"
#define T_SCHEDULE_TIME         "&Heure :"
#define T_SCHEDULE_FOLDER       "&Dossier d'installation :"

/* 156 : le choix lors d'un démarrage planifié. */
#define T_SCHEDULED_RUN_CAPTION "Mise à jour automatique"
#define T_SCHEDULED_RUN_INTRO   "Il est temps de rechercher une nouvelle version du logiciel d'imprimante."
/* A space before ":" and "?" follows French typography, as in every label of this file, and new
   texts should keep it. */
#define T_SCHEDULED_RUN_GROUP   "Que voulez-vous faire ?"
/* The radio buttons take M, P and D. Modi&fier below takes f because M already belongs to &Mettre
   à jour maintenant. */
#define T_UPDATE_NOW            "&Mettre à jour maintenant"
#define T_NOT_NOW               "&Pas maintenant, me le redemander la prochaine fois"
#define T_SWITCH_OFF            "&Désactiver les mises à jour automatiques"
/* Points to the Modifier button below, so its wording must still match that button if either
   changes. */
#define T_CHANGE_LABEL          "Pour choisir un autre jour, une autre heure ou une autre fréquence, modifiez la planification."
#define T_CHANGE_SCHEDULE       "Modi&fier..."

/* 162 : premier démarrage sans installation. */
#define T_FIRST_RUN_CAPTION     "Bienvenue dans Cadrelle"
#define T_FIRST_RUN_TEXT        "Cadrelle n'est pas encore installé sur cet ordinateur. Planifiez les mises à jour automatiques pour l'installer et garder votre logiciel d'imprimante à jour, ou mettez à jour le logiciel une seule fois sans installer Cadrelle."
/* The two choices of this dialog take P and M. */
#define T_FIRST_RUN_SCHEDULE    "&Planifier..."
#define T_FIRST_RUN_UPDATE      "&Mettre à jour une fois"

/* 163 : compte de la tâche planifiée. */
#define T_ACCOUNT_CAPTION       "Compte des mises à jour automatiques"
#define T_ACCOUNT_TEXT          "Les mises à jour automatiques s'exécutent en tant que tâche planifiée. Indiquez le compte Windows sous lequel la tâche s'exécute."
/* User and password take U and M. */
#define T_USER_NAME             "&Utilisateur :"
#define T_PASSWORD              "&Mot de passe :"

/* 1016 : paramètres de connexion. */
#define T_CONNECTION_CAPTION    "Paramètres de connexion"
#define T_CONNECTION_TEXT       "Cadrelle se connecte au serveur de mise à jour par Internet. Si votre ordinateur accède à Internet par un serveur proxy, indiquez son nom ou son adresse et son port."
#define T_USE_PROXY             "&Utiliser un serveur proxy"
/* The key sits on e, not on the initial A, which would repeat the A of &Aide. The other keys of
   these connection texts are U and P. */
#define T_PROXY_HOST            "Adr&esse :"
#define T_PROXY_PORT            "&Port :"

/* Lanceur : À propos (100), dialogue principal (1055), composants Internet (1056). */
#define T_ABOUT_CAPTION         "À propos de Fennick"
#define T_ABOUT_NAME            "Fennick, version 1.0"
/* © is one byte in Windows-1252, so saving the file in another encoding changes what the resource
   compiler stores. */
#define T_ABOUT_TEXT            "Installe le logiciel d'imprimante et lance Cadrelle, qui le tient à jour. Copyright © Quorvex."
#define T_LAUNCHER_CAPTION      "Logiciel d'imprimante"
#define T_LAUNCHER_TITLE        "Bienvenue"
#define T_LAUNCHER_TEXT         "Installez le logiciel d'imprimante à partir de ce disque, ou obtenez la version la plus récente sur le serveur de mise à jour."
/* Text for the statics beside the two picture buttons of the main launcher dialog. */
#define T_LAUNCHER_FIRST        "Installer le logiciel d'imprimante à partir de ce disque."
#define T_LAUNCHER_SECOND       "Obtenir la version la plus récente du logiciel par Internet."
#define T_LAUNCHER_OPTION       "&Planifier les mises à jour automatiques"
#define T_INTERNET_CAPTION      "Composants Internet manquants"
/* Refers to the button by Installer, the visible text of T_INSTALL without its ampersand, so both
   must change together. */
#define T_INTERNET_TEXT         "Les composants Internet de Windows ne sont pas installés sur cet ordinateur. Cliquez sur Installer pour les installer maintenant."
