// The account page's state and its service calls: the profile read at mount (the signed-in user when the
// read fails), the profile save with the address checks, and the password change.
import { useEffect, useState } from 'react';
import { App as AntApp, Form } from 'antd';
import { changePassword, checkEmail, checkPhone, getProfile, updateProfile } from '@core/service/api/auth';
import { serviceErrorText } from '@core/service/errors';
import { localStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { EMAIL_PROMPTED_KEY } from '../signIn/Login';
import { emailComplete, phoneComplete, useAvailabilityCheck } from '../signIn/useAvailabilityCheck';
import { profileChanges, profileSavedText } from './accountModel';

interface UserProfile {
  id: number | string;
  phone?: string | null;
  email?: string | null;
  nickname: string;
  avatar?: string | null;
  createdAt: string;
  lastLoginAt?: string | null;
}

export function useAccountSettings() {
  const { message } = AntApp.useApp();
  const [profileForm] = Form.useForm();
  const [passwordForm] = Form.useForm();
  const [profile, setProfile] = useState<UserProfile | null>(null);
  const [saving, setSaving] = useState(false);
  const [changing, setChanging] = useState(false);
  const [newPassword, setNewPassword] = useState('');
  const email = useAvailabilityCheck(checkEmail, emailComplete);
  const phone = useAvailabilityCheck(checkPhone, phoneComplete);

  useEffect(() => {
    let alive = true;
    getProfile().then(
      (reply) => {
        if (!alive || !reply?.success || !reply.profile) return;
        const p = reply.profile as unknown as UserProfile;
        setProfile(p);
        profileForm.setFieldsValue({
          nickname: p.nickname ?? '',
          phone: p.phone ?? '',
          email: p.email ?? '',
        });
      },
      () => {
        if (!alive) return;
        const u = useStore.getState().userInfo;
        const nickname = String(u?.nickname || u?.username || '');
        setProfile({
          id: u?.id ?? 0,
          phone: u?.phone || undefined,
          email: undefined,
          nickname,
          avatar: undefined,
          createdAt: '',
          lastLoginAt: undefined,
        });
        profileForm.setFieldsValue({ nickname, phone: u?.phone ?? '', email: '' });
      },
    );
    return () => {
      alive = false;
    };
  }, [profileForm]);

  const saveBlocked =
    email.check.checking ||
    phone.check.checking ||
    email.check.state === 'taken' ||
    phone.check.state === 'taken';

  const saveProfile = async (values: { nickname?: string; email?: string; phone?: string }) => {
    if (!profile) return;
    const changes = profileChanges(profile, values);
    if (Object.keys(changes).length === 0) {
      message.info('没有需要修改的字段');
      return;
    }
    setSaving(true);
    try {
      const reply = await updateProfile(changes);
      if (reply?.success) {
        const got = (reply.profile ?? {}) as Partial<UserProfile>;
        const next = { ...profile, ...got };
        setProfile(next);
        const store = useStore.getState();
        if (store.userInfo) store.setUserInfo({ ...store.userInfo, ...got } as never);
        if (got.email) localStore.remove(EMAIL_PROMPTED_KEY);
        message.success(profileSavedText(changes, got));
        profileForm.setFieldsValue({ email: next.email ?? '', phone: next.phone ?? '' });
        email.clear();
        phone.clear();
      }
    } catch (e) {
      message.error(serviceErrorText(e, '修改失败'));
    } finally {
      setSaving(false);
    }
  };

  const submitPassword = async (values: {
    old_password: string;
    new_password: string;
    confirm_password: string;
  }) => {
    if (values.new_password === values.old_password) {
      message.error('新密码不能与当前密码相同');
      return;
    }
    setChanging(true);
    try {
      const reply = await changePassword(values);
      if (reply?.access_token) useStore.getState().setToken(reply.access_token);
      message.success(reply?.message || '密码修改成功');
      passwordForm.resetFields();
      setNewPassword('');
    } catch (e) {
      message.error(serviceErrorText(e, '密码修改失败'));
    } finally {
      setChanging(false);
    }
  };

  return {
    profileForm,
    passwordForm,
    profile,
    saving,
    changing,
    newPassword,
    setNewPassword,
    email,
    phone,
    saveBlocked,
    saveProfile,
    submitPassword,
  };
}
