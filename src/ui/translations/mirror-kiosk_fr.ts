<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Screens</name>
    <message>
        <source>Press To Capture</source>
        <translation>Touchez pour prendre la photo</translation>
    </message>
    <message>
        <source>Choose the right clothes</source>
        <translation>Choisissez la bonne tenue</translation>
    </message>
    <message>
        <source>Fore Experiences </source>
        <translation>Pour l’essayage</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Refuser</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Autoriser</translation>
    </message>
    <message>
        <source>WebView permission requested</source>
        <translation>La vue web demande une autorisation</translation>
    </message>
    <message>
        <source>WebView has requested permission &apos;%1&apos;</source>
        <translation>La vue web demande l’autorisation « %1 »</translation>
    </message>
    <message>
        <source>Your photo is in the </source>
        <translation>Votre photo est en cours</translation>
    </message>
    <message>
        <source>printing stage</source>
        <translation>d’impression</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>HOMME</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>FEMME</translation>
    </message>
    <message>
        <source>Choose your gender</source>
        <translation>Choisissez votre genre</translation>
    </message>
    <message>
        <source>Fore clothing use</source>
        <translation>Pour les vêtements à essayer</translation>
    </message>
</context>
</TS>
