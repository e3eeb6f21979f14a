// Images of the interface. The contact card is the operator's; without one the logo stands in.
import logo from './assets/logo.png';
import { CONTACT_CARD_URL } from '@core/service/env';

export const logoUrl: string = logo;
export const contactCardUrl: string = CONTACT_CARD_URL || logo;
