#pragma once
// The program's messages, one row each: the name code uses, the id of the message in the [Strings]
// section of a language file ("String<id>") and its French default, which GetString shows when no
// language file gives the text ("|" is a line break). The ids are those of the language files and never
// change. A new message is one row here and one "String<id>=" line in each of data/Lng/Application.lng
// (the French default again), English.lng and French.lng; tests/app/core/language_files_test.cpp walks
// this table through the three files.
//
// Ids 18, 19, 22 to 29, 39, 42 to 49, 74 to 89, 92 to 99, 102 to 119 and 128 to 132 are not used (110
// to 119 are kept for the windows' keyboard and focus texts). The defaults are UTF-8 and stay exactly
// as the program has always shown them, misspellings included; Application.lng repeats them.

#include <cstdint>

namespace vellumo::txt {

using Id = std::int16_t;

// ROW(name, id, French default); adjacent literals are one text.
// clang-format off
#define VELLUMO_TEXTS(ROW) \
    /* Start-up, the main window and quitting. */ \
    ROW(Waiting, 1, "En attente de message...") \
    ROW(HelpText, 2, "L'aide d'Vellumo n'est pas|disponible dans cette version...") \
    ROW(HelpTitle, 3, "Aide") \
    ROW(DeleteFavouritesAsk, 4, "Êtes-vous sûr de vouloir supprimer la liste des correspondants favoris ? ") \
    ROW(QuitAsk, 14, "Êtes-vous sûr de vouloir quitter Vellumo ? |Vous ne pourrez plus recevoir de message.") \
    ROW(QuitTitle, 15, "Quitter Vellumo ...") \
    ROW(DeleteMessageAsk, 16, "Êtes-vous sur de vouloir détruire ce message ? ") \
    ROW(DeleteMessageTitle, 17, "Supprimer un message...") \
    ROW(PortInUse, 57, "Le port %1 est déjà utilisé : aucun message ne peut être reçu.") \
    ROW(PortRefused, 58, "L'accès au port %1 est refusé : aucun message ne peut être reçu.") \
    ROW(PortAddressMissing, 59, "L'adresse d'écoute du port %1 n'est pas disponible : aucun message ne peut être reçu.") \
    ROW(PortFailed, 60, "Le port %1 ne peut pas être ouvert (erreur %2) : aucun message ne peut être reçu.") \
    ROW(StoreUnreachableAt, 61, "Base de messages inaccessible : ") /* and the reason */ \
    ROW(StoreUnreachable, 62, "Base de messages inaccessible.") \
    ROW(PurgeDone, 64, "Purge terminée : %1 message(s) reçu(s) et %2 message(s) envoyé(s) supprimé(s).") \
    /* The one built-in text in English: French.lng gives it in French. */ \
    ROW(RestartForLanguage, 73, "You must relaunch Vellumo for the new language to be available|Vellumo will stop and restart.") \
    ROW(ListenerInterrupted, 90, "Réception interrompue (%1) : nouvelle tentative en cours...") \
    ROW(LockFailed, 91, "Vellumo ne peut pas démarrer : le fichier %1 ne peut pas être ouvert (%2).") \
    /* What the viewer says under a message shown in part. */ \
    ROW(CutNotice, 100, "[…] Ce message est trop long pour être affiché en entier : la suite n'est pas affichée.") \
    /* A message that arrives where the window cannot come up without taking the keyboard (Wayland). */ \
    ROW(MessageArrivedFrom, 133, "Nouveau message de %1") \
    /* The online update. */ \
    ROW(UpdateNoConnection, 5, "Impossible de se connecter aux serveurs Carrowmere. |Vérifiez votre connection Internet. ") \
    ROW(UpdateConnectionTitle, 6, "Erreur de connection...") \
    ROW(UpdateFolderMissing, 7, "Répertoire de Maintenance inaccessible. Ré-essayez ultérieurement") \
    ROW(UpdateNotFound, 8, "La mise à jour n'est pas retrouvée sur les serveurs Carrowmere. |Veuiller contacter Carrowmere") \
    ROW(UpdateLatest, 9, "Vous disposez de la dernère version d'Vellumo : Version ") \
    ROW(UpdateDownloadAgain, 10, "Voulez vous retélécharger cette version ?") \
    ROW(UpdateTitle, 11, "Mise à jour...") \
    ROW(UpdateDownloaded, 12, "La mise à jour d'Vellumo à été téléchargée dans le dossier : ") \
    ROW(UpdateInstallAsk, 13, "Voulez-vous l'installer maintenant ? ") \
    /* The purge. */ \
    ROW(PurgeAsk, 20, "Êtes-vous sûr de voulour supprimer les messages |antérieurs au %1 ?") \
    ROW(PurgeLabel, 21, "Les messages antérieurs au %1 seront supprimés") \
    ROW(PurgeFailed, 63, "La purge de la base de messages a échoué : ") \
    /* Composing and sending; the outcome of one send follows the station's name. */ \
    ROW(NoFreeSender, 30, "Impossible d'envoyer le message.") \
    ROW(ErrorTitle, 31, "Erreur") \
    ROW(FavouritesToolTip, 32, "Clic droit pour supprimer un item...") \
    ROW(RemoveFavouriteAsk, 33, "Voulez vous supprimer cet item de la liste ? ") \
    ROW(RemoveFavouriteTitle, 34, "Supprimer un Item...") \
    ROW(Delivered, 35, "à reçu le message") \
    ROW(NotDelivered, 36, "n'a pas reçu le message") \
    ROW(NotConnected, 37, "ne semble pas connecté") \
    ROW(NoAddress, 38, "ne présente pas son adress IP !") \
    ROW(KeyRefused, 40, "a refusé le message : la clé d'accès n'est pas la même sur les deux postes") \
    ROW(HoldsSeparator, 41, "Ce message ne peut pas être envoyé : il contient le texte réservé « #Separator# »." \
                            "|Retirez-le, puis envoyez à nouveau.") \
    ROW(NetworkErrorPrefix, 68, "Erreur : ") \
    ROW(NetworkErrorTitle, 69, "Erreur réseau") \
    ROW(NetworkNotConnected, 70, " ne semble pas connecté !") \
    ROW(MessageTooLarge, 101, "Ce message est trop volumineux pour être envoyé : %1 Mo, pour %2 Mo au plus." \
                              "|Raccourcissez le texte ou retirez des images.") \
    /* The outcome of a send to several stations, and why a connection failed (after the station's name). */ \
    ROW(StationsReceived, 120, "%1 sur %2 postes ont reçu le message") \
    ROW(ConnectionRefused, 121, "n'accepte pas la connexion : Vellumo n'y est peut-être pas démarré") \
    ROW(NoAnswerInTime, 122, "ne répond pas dans le délai") \
    ROW(ConnectionCut, 123, "a coupé la connexion avant de répondre") \
    ROW(Unreachable, 124, "ne peut pas être joint") \
    /* A paste that would pass the message size cap. */ \
    ROW(PasteTooLarge, 125, "Ce qui est collé rendrait le message trop volumineux pour être envoyé : %1 Mo, pour " \
                            "%2 Mo au plus.|Rien n'a été collé.") \
    /* The options. */ \
    ROW(PortNotANumber, 65, "Le port de communication doit être un nombre entier de 1 à 65535.") \
    ROW(OptionsNotSavedBecause, 66, "Les options n'ont pas pu être enregistrées : ") \
    ROW(OptionsNotSaved, 67, "Les options n'ont pas pu être enregistrées.") \
    ROW(PortAtNextStart, 126, "Vos messages partent dès maintenant vers le port %1 : seuls les postes réglés sur ce " \
                              "port les recevront.|Vellumo ne reçoit sur le port %1 qu'à partir de son prochain " \
                              "démarrage ; d'ici là, les messages lui arrivent toujours sur le port %2.") \
    /* Opening a document. */ \
    ROW(NoProgramForDocument, 127, "Aucun programme ne sait ouvrir ce document :|%1") \
    /* The peer scan. */ \
    ROW(ConnectedUsers, 71, "Utilisateurs connectés") \
    /* The locale of the interface's calendars and dates. */ \
    ROW(InterfaceLocale, 72, "fr_FR") \
    /* The captions of a box's standard buttons, by the answer they give: ButtonTextBase + answer. */ \
    ROW(ButtonOk, 50, "OK") \
    ROW(ButtonCancel, 51, "Annuler") \
    ROW(ButtonAbort, 52, "&Abandonner") \
    ROW(ButtonRetry, 53, "&Réessayer") \
    ROW(ButtonIgnore, 54, "&Ignorer") \
    ROW(ButtonYes, 55, "&Oui") \
    ROW(ButtonNo, 56, "&Non")
// clang-format on

#define VELLUMO_TEXT_ID(name, id, french) inline constexpr Id name = id;
VELLUMO_TEXTS(VELLUMO_TEXT_ID)
#undef VELLUMO_TEXT_ID

// The button of answer a (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No) is message
// ButtonTextBase + a.
inline constexpr Id ButtonTextBase = static_cast<Id>(ButtonOk - 1);

struct Text {
    Id id;
    const char* name;
    const char* french; // UTF-8
};

#define VELLUMO_TEXT_ROW(name, id, french) Text{id, #name, french},
inline constexpr Text kTexts[] = {VELLUMO_TEXTS(VELLUMO_TEXT_ROW)};
#undef VELLUMO_TEXT_ROW

// The French default of message id; nullptr for an id the table does not hold.
constexpr const char* French(Id id) {
    for (const Text& text : kTexts) {
        if (text.id == id)
            return text.french;
    }
    return nullptr;
}

namespace detail {
constexpr bool idsDistinct() {
    for (const Text& a : kTexts) {
        int seen = 0;
        for (const Text& b : kTexts)
            seen += a.id == b.id ? 1 : 0;
        if (seen != 1 || a.id < 1)
            return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::idsDistinct(), "two rows of the table of texts share an id");

} // namespace vellumo::txt
